// SPDX-License-Identifier: GPL-3.0-or-later
#include "RealNetworkManager.h"

#include "BusFixture.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>

namespace {

// Runs a real NetworkManager against the fixture's private bus, isolated from the host's network.
// start() writes a config into the temporary directory, then launches unshare, which execs a shell
// that in turn execs the daemon, so the pid of m_process stays valid for nsenter throughout. The
// bus name, not the process state, tells start() that the daemon is ready and stop() that it is
// gone. The directory outlives a stop, so a later start() finds the same profiles and state.
const QString kService = QStringLiteral("org.freedesktop.NetworkManager");

// polkit is not on the private bus: without auth-polkit=false only root callers would be
// authorized. No automatic profiles, no DNS or resolver changes.
const char kConfig[] = R"([main]
plugins=keyfile
auth-polkit=false
no-auto-default=*
dhcp=internal
dns=none
rc-manager=unmanaged

[keyfile]
path=%1

[logging]
level=INFO
)";

// Private /run and /var/lib/NetworkManager, then the daemon itself (same pid, so nsenter can
// find its namespace). $1 is the temporary directory.
const char kScript[] = R"(mount -t tmpfs tmpfs /run || exit 90
if [ -d /var/lib/NetworkManager ]; then mount -t tmpfs tmpfs /var/lib/NetworkManager || exit 91; fi
exec NetworkManager --debug --config "$1/nm.conf" --config-dir "$1/conf.d" --system-config-dir "$1/conf.d" \
  --intern-config "$1/intern.conf" --state-file "$1/state" --pid-file "$1/nm.pid"
)";

// Searches these four directories instead of PATH, which often lacks the sbin ones for ordinary
// users. Empty when the tool is in none of them.
QString findTool(const QString &name)
{
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                 QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

} // namespace

RealNetworkManager::RealNetworkManager() = default;

RealNetworkManager::~RealNetworkManager()
{
    // No bus is at hand here, so this waits only for the process: at most 8 s after SIGTERM and 3
    // s after SIGKILL.
    if (m_process) {
        m_process->terminate();
        if (!m_process->waitForFinished(8000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
        delete m_process;
    }
}

QString RealNetworkManager::unavailableReason()
{
    for (const QString &tool : {QStringLiteral("NetworkManager"), QStringLiteral("nmcli"), QStringLiteral("unshare"),
                                QStringLiteral("nsenter"), QStringLiteral("ip")}) {
        if (findTool(tool).isEmpty())
            return tool + QStringLiteral(" is not installed");
    }
    // Tries the same unshare options and /run mount as the real launch. Private propagation keeps
    // the mount out of the host, and it vanishes with the probe's namespace.
    QProcess probe;
    probe.start(findTool(QStringLiteral("unshare")),
                {QStringLiteral("-n"), QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                 QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("mount -t tmpfs tmpfs /run")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral("cannot create network and mount namespaces here (needs root or CAP_SYS_ADMIN): ")
               + QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
    return {};
}

QString RealNetworkManager::connectionsDir() const
{
    return m_dir.filePath(QStringLiteral("connections"));
}

bool RealNetworkManager::start(BusFixture &bus)
{
    if (!m_dir.isValid())
        return false;
    if (!m_process) {
        QDir(m_dir.path()).mkpath(QStringLiteral("connections"));
        QDir(m_dir.path()).mkpath(QStringLiteral("conf.d"));
        QFile config(m_dir.filePath(QStringLiteral("nm.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QString::fromLatin1(kConfig).arg(connectionsDir()).toUtf8());
        config.close();
    } else if (isRunning()) {
        return true;
    } else {
        // Unread output is lost with the QProcess, so it moves to m_log first. Directories and
        // nm.conf from the first start are reused.
        m_log += QString::fromLocal8Bit(m_process->readAll());
        delete m_process;
    }

    m_process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // A test that crashes must not leave the daemon behind.
    m_process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The second "sh" becomes $0 of the script, which makes m_dir.path() its $1. That directory
    // must not lie under /run, where the script's tmpfs would hide it.
    m_process->start(findTool(QStringLiteral("unshare")),
                     {QStringLiteral("-n"), QStringLiteral("-m"), QStringLiteral("--propagation"),
                      QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                      QString::fromLatin1(kScript), QStringLiteral("sh"), m_dir.path()});
    // Success here only means that unshare was launched. A failed mount (exit 90 or 91) or a
    // daemon that quits shows up as a missing bus name below.
    if (!m_process->waitForStarted(5000))
        return false;
    if (!bus.waitForOwner(kService, true, 30000)) {
        qWarning("NetworkManager did not take its bus name:\n%s", qPrintable(log()));
        return false;
    }
    return true;
}

void RealNetworkManager::stop(BusFixture &bus)
{
    if (!isRunning())
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(8000)) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
    // Without this wait, a start() right after could take the old owner of the name for the new
    // daemon.
    bus.waitForOwner(kService, false, 10000);
}

QString RealNetworkManager::log()
{
    // readAll() hands out each byte once, so m_log accumulates the pieces and repeated calls
    // return the whole text.
    if (m_process)
        m_log += QString::fromLocal8Bit(m_process->readAll());
    return m_log;
}

bool RealNetworkManager::inNamespace(const QStringList &command, QString *output) const
{
    if (!isRunning())
        return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Enters only the network namespace; the command still sees the caller's mounts. With pid
    // 4321, {"ip", "link"} runs as "nsenter -t 4321 -n ip link".
    process.start(findTool(QStringLiteral("nsenter")),
                  QStringList{QStringLiteral("-t"), QString::number(pid()), QStringLiteral("-n")} + command);
    const bool finished = process.waitForFinished(10000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
