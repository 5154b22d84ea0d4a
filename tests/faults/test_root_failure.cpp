// SPDX-License-Identifier: GPL-3.0-or-later
// A shell whose root cannot be made shows nothing: it says why in one line, ends its event loop
// (and so main) with 1, and never tells systemd READY=1, which would report a blank screen as a
// healthy service. Qt Quick's QML module is shadowed by a broken one, as a half-done upgrade
// can leave it; the shell starts as main() starts it, under a private notify socket.
#include "NotifySocket.h"
#include "TestEnv.h"
#include "app/Shell.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestRootFailure : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void endsBeforeReady()
    {
        ScopedDataHome home;
        QTemporaryDir dir;
        const QString socketPath = dir.filePath(QStringLiteral("notify"));
        NotifySocket socket(socketPath);
        QVERIFY(socket.isBound());
        qputenv("NOTIFY_SOCKET", QFile::encodeName(socketPath));
        qputenv("WATCHDOG_USEC", "1000000");
        qunsetenv("WATCHDOG_PID");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(dir.filePath(QStringLiteral("no-bus"))));
        const QString imports = dir.filePath(QStringLiteral("imports"));
        QVERIFY(QDir().mkpath(imports + QStringLiteral("/QtQuick")));
        QFile qmldir(imports + QStringLiteral("/QtQuick/qmldir"));
        QVERIFY(qmldir.open(QIODevice::WriteOnly));
        qmldir.write("module QtQuick\nplugin tavikmissingquickplugin\n");
        qmldir.close();

        QQmlApplicationEngine engine;
        Shell::prepareEngine(engine);
        engine.addImportPath(imports);
        StdoutCapture out;
        Shell::registerPlugins();
        Shell::start(engine);
        // A shell that keeps running would hang here: end it after a while, with another code.
        QTimer::singleShot(30000, &engine, [] { QCoreApplication::exit(99); });
        const int status = QCoreApplication::exec();
        const QStringList lines = out.stop();
        qunsetenv("NOTIFY_SOCKET");
        qunsetenv("WATCHDOG_USEC");

        QCOMPARE(status, 1);
        const QList<QByteArray> received = socket.take();
        QVERIFY2(!received.contains("READY=1"), received.join(' ').constData());
        QVERIFY(received.contains("WATCHDOG=1")); // the loop was fed until it ended
        const QStringList said = lines.filter(QStringLiteral("The shell cannot start: "));
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.constFirst().startsWith(QStringLiteral("The shell cannot start: ")), qPrintable(said.constFirst()));
        QVERIFY2(said.constFirst().contains(QStringLiteral("TavikShell.qml")), qPrintable(said.constFirst()));
    }
};

QTEST_MAIN(TestRootFailure)
#include "test_root_failure.moc"
