// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/WifiListModel.h"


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
        return row.busy;
    case JoinableRole:
        return row.joinable;
    default:
        return {};
    }
}

QHash<int, QByteArray> WifiListModel::roleNames() const
{
    return {{KeyRole, "key"}, {NameRole, "name"}, {StrengthRole, "strength"}, {SecuredRole, "secured"},
            {BusyRole, "busy"}, {JoinableRole, "joinable"}};
}

const WifiListModel::Row *WifiListModel::find(const QString &key) const
{
    for (const Row &row : m_rows) {
        if (row.key == key)
            return &row;
    }
    return nullptr;
}
