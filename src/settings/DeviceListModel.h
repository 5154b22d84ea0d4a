#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The devices a pairing page offers, one row per device id. A new list from the service
// updates the rows in place (insert, remove, move, change), never by a reset: the list the
// user is scrolling and tapping keeps its delegates, and a row keeps meaning its device.
class DeviceListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by DevicesWidgetState")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { DeviceNameRole = Qt::UserRole + 1, DeviceIdRole, ConnectingRole };

    struct Entry {
        QString deviceName;
        QString deviceId;
        bool operator==(const Entry &) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    int count() const { return int(m_rows.size()); }
    const QList<Entry> &entries() const { return m_rows; }
    bool contains(const QString &deviceId) const { return rowOf(deviceId) >= 0; }
    int rowOf(const QString &deviceId, int from = 0) const;

    /// Brings the rows to `list`, in its order. A repeated device id keeps its first entry.
    void setDevices(const QList<Entry> &list);
    /// The device whose row shows the pairing spinner; empty for none. It may be absent from
    /// the list: its row shows the spinner again if the device comes back.
    void setConnectingId(const QString &deviceId);
    QString connectingId() const { return m_connectingId; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    void changeRow(int row, const QList<int> &roles);

    QList<Entry> m_rows;
    QString m_connectingId;
};
