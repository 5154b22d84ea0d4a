// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/KeyedListModel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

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
        /// A tap on the row may join its network (not the hidden row: no SSID to join).
        bool joinable = true;
        friend bool operator==(const Row &, const Row &) = default;
    };
    enum Role { KeyRole = Qt::UserRole + 1, NameRole, StrengthRole, SecuredRole, BusyRole, JoinableRole, TappableRole };

    using KeyedListModel::KeyedListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Row> &rows() const { return m_rows; }
    // The row of `key`, or null.
    const Row *find(const QString &key) const;

    // Makes the rows equal to `rows` (keys unique) in place. True when anything changed. A row
    // whose strength alone moved (every scan moves them) announces only that role, which no row
    // shows: its delegate is not touched and no frame is drawn for it.
    bool update(const QList<Row> &rows)
    {
        return follow(m_rows, rows, [](const Row &row) { return row.key; }, &WifiListModel::changedRoles);
    }
    // The roles whose data differ between two versions of a row.
    static QList<int> changedRoles(const Row &before, const Row &after);

    /// What is being joined or forgotten: a network by SSID (all its rows), or one row by key;
    /// nothing when both are empty. Marked rows show a loader instead of their trailing icon,
    /// and while anything is marked no row takes taps: one operation at a time.
    struct Mark {
        std::optional<QByteArray> ssid;
        std::optional<QString> key;
        friend bool operator==(const Mark &, const Mark &) = default;
    };
    void setMarked(const Mark &mark);
    bool isBusy(const Row &row) const
    {
        return m_marked.key ? *m_marked.key == row.key : m_marked.ssid && *m_marked.ssid == row.ssid;
    }
    bool isTappable(const Row &row) const { return !m_marked.ssid && !m_marked.key && row.joinable; }

private:
    QList<Row> m_rows;
    Mark m_marked;
};
