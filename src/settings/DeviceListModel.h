// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/KeyedListModel.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The devices a pairing page offers, one row per device id.
class DeviceListModel : public KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by DevicesWidgetState")
    /// The rows take taps: no pairing is under way (one at a time).
    Q_PROPERTY(bool rowsTappable READ rowsTappable NOTIFY rowsTappableChanged)
public:
    enum Role { DeviceNameRole = Qt::UserRole + 1, DeviceIdRole, ConnectingRole };

    struct Entry {
        QString deviceName;
        QString deviceId;
        bool operator==(const Entry &) const = default;
    };

    using KeyedListModel::KeyedListModel;

    const QList<Entry> &entries() const { return m_rows; }
    bool contains(const QString &deviceId) const { return rowOf(deviceId) >= 0; }
    int rowOf(const QString &deviceId, int from = 0) const;

    /// Brings the rows to `list`, in its order. A repeated device id keeps its first entry.
    void setDevices(const QList<Entry> &list);
    /// The device whose row shows the pairing spinner, or none. Any text is an id, the empty
    /// one too. It may be absent from the list: its row shows the spinner again if the device
    /// comes back.
    void setConnectingId(const std::optional<QString> &deviceId);
    const std::optional<QString> &connectingId() const { return m_connectingId; }
    bool rowsTappable() const { return !m_connectingId.has_value(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void rowsTappableChanged();

private:
    QList<Entry> m_rows;
    std::optional<QString> m_connectingId;
};
