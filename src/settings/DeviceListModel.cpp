#include "settings/DeviceListModel.h"

#include <QSet>

int DeviceListModel::rowOf(const QString &deviceId, int from) const
{
    for (int row = from; row < m_rows.size(); ++row)
        if (m_rows.at(row).deviceId == deviceId)
            return row;
    return -1;
}

void DeviceListModel::setDevices(const QList<Entry> &list)
{
    QList<Entry> wanted;
    QSet<QString> ids;
    for (const Entry &e : list)
        if (!ids.contains(e.deviceId)) {
            ids.insert(e.deviceId);
            wanted.append(e);
        }
    const int before = count();

    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (ids.contains(m_rows.at(row).deviceId))
            continue;
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
    // Every row left is wanted: walk the new order, moving, inserting and updating rows.
    for (int row = 0; row < wanted.size(); ++row) {
        const Entry &e = wanted.at(row);
        const int at = rowOf(e.deviceId, row);
        if (at < 0) {
            beginInsertRows({}, row, row);
            m_rows.insert(row, e);
            endInsertRows();
            continue;
        }
        if (at != row) {
            beginMoveRows({}, at, at, {}, row);
            m_rows.move(at, row);
            endMoveRows();
        }
        if (m_rows.at(row).deviceName != e.deviceName) {
            m_rows[row].deviceName = e.deviceName;
            changeRow(row, {DeviceNameRole});
        }
    }
    if (count() != before)
        Q_EMIT countChanged();
}

void DeviceListModel::setConnectingId(const QString &deviceId)
{
    if (deviceId == m_connectingId)
        return;
    const int oldRow = m_connectingId.isEmpty() ? -1 : rowOf(m_connectingId);
    m_connectingId = deviceId;
    const int newRow = deviceId.isEmpty() ? -1 : rowOf(deviceId);
    for (int row : {oldRow, newRow})
        if (row >= 0)
            changeRow(row, {ConnectingRole});
}

int DeviceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant DeviceListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &e = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case DeviceNameRole:
        return e.deviceName;
    case DeviceIdRole:
        return e.deviceId;
    case ConnectingRole:
        return !m_connectingId.isEmpty() && e.deviceId == m_connectingId;
    default:
        return {};
    }
}

QHash<int, QByteArray> DeviceListModel::roleNames() const
{
    return {{DeviceNameRole, "deviceName"}, {DeviceIdRole, "deviceId"}, {ConnectingRole, "connecting"}};
}

void DeviceListModel::changeRow(int row, const QList<int> &roles)
{
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i, roles);
}
