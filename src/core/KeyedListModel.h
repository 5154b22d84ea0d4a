// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A list model whose rows are known by a key (an object path, a device id) and that follows new
// lists from outside in place: rows are inserted, removed, moved and changed, never reset. A
// view keeps its delegates, their press state and its scroll position, and a row the user is
// about to tap keeps meaning the same thing.
class KeyedListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;

    int count() const { return rowCount(); }

Q_SIGNALS:
    void countChanged();

protected:
    // Brings `rows` (the subclass's storage) to `wanted`, whose keys must be unique. True when
    // anything changed. A row changed in place announces the roles changedRoles(old, new) names
    // (all of them when it names none), so that views re-read only what moved.
    template <typename Row, typename KeyOf, typename RolesOf>
    bool follow(QList<Row> &rows, const QList<Row> &wanted, KeyOf keyOf, RolesOf changedRoles);
    template <typename Row, typename KeyOf>
    bool follow(QList<Row> &rows, const QList<Row> &wanted, KeyOf keyOf)
    {
        return follow(rows, wanted, keyOf, [](const Row &, const Row &) { return QList<int>(); });
    }

    void changeRow(int row, const QList<int> &roles = {})
    {
        const QModelIndex at = index(row);
        Q_EMIT dataChanged(at, at, roles);
    }
};

template <typename Row, typename KeyOf, typename RolesOf>
bool KeyedListModel::follow(QList<Row> &rows, const QList<Row> &wanted, KeyOf keyOf, RolesOf changedRoles)
{
    if (rows == wanted)
        return false;
    const qsizetype before = rows.size();

    QSet<QString> wantedKeys;
    wantedKeys.reserve(wanted.size());
    for (const Row &row : wanted)
        wantedKeys.insert(keyOf(row));
    // Gone rows leave first, a run of neighbours at a time.
    for (qsizetype last = rows.size() - 1; last >= 0; --last) {
        if (wantedKeys.contains(keyOf(rows.at(last))))
            continue;
        qsizetype first = last;
        while (first > 0 && !wantedKeys.contains(keyOf(rows.at(first - 1))))
            --first;
        beginRemoveRows({}, int(first), int(last));
        rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first;
    }

    // Every row left is wanted. Walk the new order: rows before `i` are already in place.
    QSet<QString> present;
    present.reserve(rows.size());
    for (const Row &row : rows)
        present.insert(keyOf(row));
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const QString key = keyOf(wanted.at(i));
        if (!present.contains(key)) {
            qsizetype last = i;
            while (last + 1 < wanted.size() && !present.contains(keyOf(wanted.at(last + 1))))
                ++last;
            beginInsertRows({}, int(i), int(last));
            for (qsizetype j = i; j <= last; ++j)
                rows.insert(j, wanted.at(j));
            endInsertRows();
            i = last;
            continue;
        }
        if (keyOf(rows.at(i)) != key) {
            qsizetype from = i + 1;
            while (keyOf(rows.at(from)) != key)
                ++from;
            beginMoveRows({}, int(from), int(from), {}, int(i));
            rows.move(from, i);
            endMoveRows();
        }
        if (!(rows.at(i) == wanted.at(i))) {
            const QList<int> roles = changedRoles(rows.at(i), wanted.at(i));
            rows[i] = wanted.at(i);
            changeRow(int(i), roles);
        }
    }
    if (rows.size() != before)
        Q_EMIT countChanged();
    return true;
}
