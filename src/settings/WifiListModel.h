// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/KeyedListModel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <utility>

// Rows of a Wi-Fi list (access points or saved profiles), each known by the object path that
// NetworkManager gives it.
class WifiListModel : public KeyedListModel
{
    Q_OBJECT
    QML_ANONYMOUS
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

    using KeyedListModel::KeyedListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Row> &rows() const { return m_rows; }
    // The row of `key`, or null.
    const Row *find(const QString &key) const;

    // Makes the rows equal to `rows` (keys unique) in place. True when anything changed.
    bool update(const QList<Row> &rows)
    {
        return follow(m_rows, rows, [](const Row &row) { return row.key; });
    }
    // Sets each row's busy flag to busy(row).
    template <typename Predicate>
    void markBusy(Predicate busy)
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            const bool value = busy(std::as_const(m_rows[i]));
            if (m_rows[i].busy != value) {
                m_rows[i].busy = value;
                changeRow(int(i), {BusyRole});
            }
        }
    }

private:
    QList<Row> m_rows;
};
