// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/TimeZones.h"

#include "core/DateFormats.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <ctime>
#include <unicode/timezone.h>

// Carries a change of the host's zone into the process. The watcher reduces the zone file to a
// state string, compares it on each file system event and, when it differs, has the shared
// notifier reload the zone and tell its listeners.
TimeZones &TimeZones::instance()
{
    static auto *zones = new TimeZones(QCoreApplication::instance());
    return *zones;
}

void TimeZones::reload()
{
    ::tzset();
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
    // Must precede the signal, or listeners would re-format with the old zone.
    DateFormats::forgetTimeZone();
    Q_EMIT changed();
}

TimeZoneWatcher::TimeZoneWatcher(const QString &localtimePath, QObject *parent)
    : QObject(parent)
    , m_path(localtimePath)
    , m_watcher(new QFileSystemWatcher(this))
{
    // The baseline for check(): the zone found at construction triggers no reload.
    m_state = currentState();
    const QString dir = QFileInfo(m_path).absolutePath();
    m_watcher->addPath(dir);
    if (QFileInfo::exists(m_path))
        m_watcher->addPath(m_path);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &TimeZoneWatcher::check);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &TimeZoneWatcher::check);
}

// Empty only when nothing stands at the path; a dangling link still yields a state.
QString TimeZoneWatcher::currentState() const
{
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink())
        return {};
    // A link to another zone file, or a plain file rewritten in place.
    return info.symLinkTarget() + QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch())
        + QLatin1Char('|') + QString::number(info.size());
}

void TimeZoneWatcher::check()
{
    // A replaced file is no longer watched: watch whatever stands there now.
    if (QFileInfo::exists(m_path) && !m_watcher->files().contains(m_path))
        m_watcher->addPath(m_path);
    const QString state = currentState();
    if (state == m_state)
        return;
    // Stored before the reload, so a second event for the same replacement compares equal and
    // stops.
    m_state = state;
    TimeZones::instance().reload();
}
