// SPDX-License-Identifier: GPL-3.0-or-later
// The shell under systemd's notify protocol, with the test as the service manager: a private
// NOTIFY_SOCKET and a watchdog interval. READY=1 comes after the first frame, WATCHDOG=1 keeps
// coming while the event loop turns, and stops while the process is stopped (as a hung screen
// would), which is what lets systemd restart it.
#include "NotifySocket.h"
#include "TestEnv.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() ? text.at(close + 2) : '?';
}

} // namespace

class TestWatchdog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readyThenPingsOnlyWhileTheLoopTurns()
    {
        QTemporaryDir dir;
        ScopedDataHome home;
        const QString socketPath = dir.filePath(QStringLiteral("notify"));
        NotifySocket socket(socketPath);
        QVERIFY(socket.isBound());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NOTIFY_SOCKET"), socketPath);
        env.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("1000000")); // a ping every 0.5 s
        env.remove(QStringLiteral("WATCHDOG_PID"));
        // No system bus: the shell starts without NetworkManager and the connectivity service.
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        QProcess shell;
        shell.setProcessEnvironment(env);
        shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        shell.start(QStringLiteral(TAVIK_SHELL_BINARY), {});
        QVERIFY(shell.waitForStarted());
        const auto stop = qScopeGuard([&shell] {
            ::kill(pid_t(shell.processId()), SIGCONT);
            shell.kill();
            shell.waitForFinished(5000);
        });

        QList<QByteArray> received;
        QTRY_VERIFY_WITH_TIMEOUT((received += socket.take()).contains("READY=1"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT((received += socket.take()).count("WATCHDOG=1") >= 3, 5000);
        for (const QByteArray &message : std::as_const(received))
            QVERIFY2(message == "READY=1" || message == "WATCHDOG=1", message.constData());

        // Stopped, the loop does not turn: no ping for several intervals.
        QCOMPARE(::kill(pid_t(shell.processId()), SIGSTOP), 0);
        QTRY_COMPARE(processState(shell.processId()), 'T');
        socket.take();
        QVERIFY(!QTest::qWaitFor([&socket] { return socket.take().contains("WATCHDOG=1"); }, 2500));

        // Going on again, the pings resume.
        QCOMPARE(::kill(pid_t(shell.processId()), SIGCONT), 0);
        QList<QByteArray> resumed;
        QTRY_VERIFY_WITH_TIMEOUT((resumed += socket.take()).contains("WATCHDOG=1"), 3000);
        QCOMPARE(shell.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestWatchdog)
#include "test_watchdog.moc"
