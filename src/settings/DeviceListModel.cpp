// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/DeviceListModel.h"

#include <QSet>

// Keeps one row per device id and marks the device being paired. setDevices() removes repeats and
// hands the wanted rows to follow(), with the id as key. The pairing is stored as an id, not a row
// number, and data() compares it for each row, so the mark stays with its device when the list
// changes.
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
    follow(m_rows, wanted, [](const Entry &e) { return e.deviceId; });
}

void DeviceListModel::setConnectingId(const std::optional<QString> &deviceId)
{
    if (deviceId == m_connectingId)
        return;
    // The old row and the old tappable state must be read before m_connectingId is overwritten.
    const int oldRow = m_connectingId ? rowOf(*m_connectingId) : -1;
    const bool wasTappable = rowsTappable();
    m_connectingId = deviceId;
    const int newRow = deviceId ? rowOf(*deviceId) : -1;
    // Either row is -1 when there is no such id or its device is not listed; then there is nothing
    // to refresh.
    for (int row : {oldRow, newRow})
        if (row >= 0)
            changeRow(row, {ConnectingRole});
    // Moving from one device straight to another refreshes two rows but leaves rowsTappable()
    // false, so no signal is sent.
    if (rowsTappable() != wasTappable)
        Q_EMIT rowsTappableChanged();
}

int DeviceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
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
        return m_connectingId && e.deviceId == *m_connectingId;
    default:
        return {};
    }
}

QHash<int, QByteArray> DeviceListModel::roleNames() const
{
    return {{DeviceNameRole, "deviceName"}, {DeviceIdRole, "deviceId"}, {ConnectingRole, "connecting"}};
}
