// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QFileSystemWatcher;

// The process-wide notice that the local time zone has changed. Whoever shows a local time
// (the home clock) re-formats on changed().
class TimeZones : public QObject
{
    Q_OBJECT
public:
    static TimeZones &instance();

    // Makes the C library (and with it Qt's local time) and ICU's default zone take the
    // host's zone again (TZ if set, else the localtime link), drops the date formatters that
    // still hold the old zone, then emits changed().
    void reload();

Q_SIGNALS:
    void changed();

private:
    using QObject::QObject;
};

// Follows the host's localtime link (normally /etc/localtime). The link is replaced, not
// written, when the zone is set (timedatectl, a package, an administrator), so its directory
// is watched as well; a change of what the link names calls TimeZones::reload().
class TimeZoneWatcher : public QObject
{
    Q_OBJECT
public:
    explicit TimeZoneWatcher(const QString &localtimePath = QStringLiteral("/etc/localtime"),
                             QObject *parent = nullptr);

private:
    // What the link names now, and the file's identity, so that unrelated changes in the
    // directory are ignored.
    QString currentState() const;
    void check();

    QString m_path;
    QString m_state;
    QFileSystemWatcher *m_watcher;
};
