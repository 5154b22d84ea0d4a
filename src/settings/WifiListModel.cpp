// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/WifiListModel.h"

#include <utility>

// Answers a view's reads from the stored rows, with two roles computed on the spot: busy and
// tappable depend on the row and on the current mark together. Their answers can thus change in
// two ways. New rows go through changedRoles(), which compares the two versions of a row; a new
// mark goes through setMarked(), which compares the answers before and after it. Both name just
// the roles that may differ, so the other delegates are left alone.
int WifiListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant WifiListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case KeyRole:
        return row.key;
    case Qt::DisplayRole:
    case NameRole:
        return row.name;
    case StrengthRole:
        return row.strength;
    case SecuredRole:
        return row.secured;
    case BusyRole:
        return isBusy(row);
    case JoinableRole:
        return row.joinable;
    case TappableRole:
        return isTappable(row);
    default:
        return {};
    }
}

QHash<int, QByteArray> WifiListModel::roleNames() const
{
    return {{KeyRole, "key"}, {NameRole, "name"}, {StrengthRole, "strength"}, {SecuredRole, "secured"},
            {BusyRole, "busy"}, {JoinableRole, "joinable"}, {TappableRole, "tappable"}};
}

QList<int> WifiListModel::changedRoles(const Row &before, const Row &after)
{
    QList<int> roles;
    if (before.name != after.name)
        roles << Qt::DisplayRole << NameRole;
    if (before.strength != after.strength)
        roles << StrengthRole;
    if (before.secured != after.secured)
        roles << SecuredRole;
    // The SSID has no role of its own, but isBusy() compares it with the mark.
    if (before.ssid != after.ssid)
        roles << BusyRole << TappableRole;
    if (before.joinable != after.joinable)
        roles << JoinableRole << TappableRole;
    return roles;
}

const WifiListModel::Row *WifiListModel::find(const QString &key) const
{
    for (const Row &row : m_rows) {
        if (row.key == key)
            return &row;
    }
    return nullptr;
}

void WifiListModel::setMarked(const Mark &mark)
{
    if (mark == m_marked)
        return;
    // Taken before m_marked moves, because both answers read it. With joinable rows "a" and "b",
    // marking SSID "a" announces busy and tappable for "a", but tappable alone for "b".
    QList<std::pair<bool, bool>> before;
    before.reserve(m_rows.size());
    for (const Row &row : std::as_const(m_rows))
        before.append({isBusy(row), isTappable(row)});
    m_marked = mark;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        QList<int> roles;
        if (isBusy(m_rows.at(i)) != before.at(i).first)
            roles.append(BusyRole);
        if (isTappable(m_rows.at(i)) != before.at(i).second)
            roles.append(TappableRole);
        if (!roles.isEmpty())
            changeRow(int(i), roles);
    }
}
