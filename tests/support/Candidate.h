// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusArgument>
#include <QMetaType>
#include <QString>

// One entry of a candidate list as the service sends it (a(ss)), for tests that emit lists.
struct Candidate {
    QString name;
    QString id;
};

inline QDBusArgument &operator<<(QDBusArgument &arg, const Candidate &c)
{
    arg.beginStructure();
    arg << c.name << c.id;
    arg.endStructure();
    return arg;
}

inline const QDBusArgument &operator>>(const QDBusArgument &arg, Candidate &c)
{
    arg.beginStructure();
    arg >> c.name >> c.id;
    arg.endStructure();
    return arg;
}

Q_DECLARE_METATYPE(Candidate)
