#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <utility>

// Rows of a Wi-Fi list (access points or saved profiles), each known by a key that NetworkManager
// gives it (the access point's or the profile's object path). update() brings the rows to a new
// list in place: a row whose key stays keeps its place in the view (updated or moved), so a
// delegate, its press state and the scroll position survive a refresh.
class WifiListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    struct Row {
        QString key;
        QString name;
        QByteArray ssid;
        int strength = 0;
        bool secured = false;
        /// The row shows a small loader instead of its trailing icon.
        bool busy = false;
        /// A tap on the row may join its network (not the hidden row: no SSID to join).
        bool joinable = true;
        friend bool operator==(const Row &, const Row &) = default;
    };
    enum Role { KeyRole = Qt::UserRole + 1, NameRole, StrengthRole, SecuredRole, BusyRole, JoinableRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }
    // The row of `key`, or null.
    const Row *find(const QString &key) const;

    // Makes the rows equal to `rows` (keys unique) with inserts, removals, moves and
    // dataChanged only. True when anything changed.
    bool update(const QList<Row> &rows);
    // Sets each row's busy flag to busy(row).
    template <typename Predicate>
    void markBusy(Predicate busy)
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            const bool value = busy(std::as_const(m_rows[i]));
            if (m_rows[i].busy != value) {
                m_rows[i].busy = value;
                const QModelIndex at = index(int(i));
                emit dataChanged(at, at, {BusyRole});
            }
        }
    }

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
};
