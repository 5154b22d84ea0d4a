// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class BusFixture;

// Debian's own NetworkManager daemon on the private bus of a BusFixture, in network and mount
// namespaces of its own: it sees only its loopback device and whatever a test creates with
// inNamespace(), and writes nothing outside its temporary directory (/run and
// /var/lib/NetworkManager are private tmpfs mounts). Profiles are keyfiles in connectionsDir().
class RealNetworkManager
{
public:
    RealNetworkManager();
    ~RealNetworkManager();
    RealNetworkManager(const RealNetworkManager &) = delete;
    RealNetworkManager &operator=(const RealNetworkManager &) = delete;

    // Empty when the daemon can run here; else why not (for QSKIP).
    static QString unavailableReason();

    // Starts the daemon and waits until it owns its bus name. False (see log()) on failure.
    bool start(BusFixture &bus);
    // Stops it (SIGTERM, SIGKILL after a grace period) and waits until its bus name is gone.
    void stop(BusFixture &bus);
    bool isRunning() const { return m_process && m_process->state() == QProcess::Running; }

    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    QString connectionsDir() const;
    // The daemon's output so far (it logs to its standard output and error).
    QString log();

    // Runs a command inside the daemon's network namespace; true when it exits with 0.
    bool inNamespace(const QStringList &command, QString *output = nullptr) const;

private:
    QTemporaryDir m_dir;
    QProcess *m_process = nullptr;
    QString m_log;
};
