#include "WifiListModel.h"

#include <QSet>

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

bool WifiListModel::update(const QList<Row> &rows)
{
    if (rows == m_rows)
        return false;
    const qsizetype before = m_rows.size();
    if (m_rows.isEmpty()) {
        beginInsertRows({}, 0, int(rows.size()) - 1);
        m_rows = rows;
        endInsertRows();
        emit countChanged();
        return true;
    }
    QSet<QString> wanted;
    wanted.reserve(rows.size());
    for (const Row &row : rows)
        wanted.insert(row.key);
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (wanted.contains(m_rows.at(i).key))
            continue;
        // Removes the whole run of gone rows that ends here at once.
        qsizetype first = i;
        while (first > 0 && !wanted.contains(m_rows.at(first - 1).key))
            --first;
        beginRemoveRows({}, int(first), int(i));
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &target = rows.at(i);
        if (i >= m_rows.size() || m_rows.at(i).key != target.key) {
            qsizetype from = -1;
            for (qsizetype j = i + 1; j < m_rows.size(); ++j) {
                if (m_rows.at(j).key == target.key) {
                    from = j;
                    break;
                }
            }
            if (from < 0) {
                beginInsertRows({}, int(i), int(i));
                m_rows.insert(i, target);
                endInsertRows();
                continue;
            }
            beginMoveRows({}, int(from), int(from), {}, int(i));
            m_rows.move(from, i);
            endMoveRows();
        }
        if (m_rows.at(i) != target) {
            m_rows[i] = target;
            const QModelIndex at = index(int(i));
            emit dataChanged(at, at);
        }
    }
    if (m_rows.size() != before)
        emit countChanged();
    return true;
}
