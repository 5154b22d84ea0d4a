// SPDX-License-Identifier: GPL-3.0-or-later
#include "BusFixture.h"
#include "SettingsHost.h"
#include "UiHarness.h"
#include "bus/Login1Client.h"
#include "controls/TransientMessages.h"

#include <QDBusArgument>
#include <QElapsedTimer>
#include <QtTest>

namespace {
// A logged call with its arguments stripped of their D-Bus variant wrapper, so that a test can
// compare args with plain values such as QVariantList{true}.
struct LogindCall {
    quint64 at; // whole seconds since the epoch
    QString method;
    QVariantList args;
};
} // namespace

class TestSettingsPower : public QObject
{
    Q_OBJECT

    BusFixture bus;

    // dbusmock's record of the calls made to logind's manager object: a(dsav).
    QList<LogindCall> logindCalls()
    {
        const QDBusMessage reply = bus.mockCall(Login1Client::service, Login1Client::path, QStringLiteral("GetCalls"));
        QList<LogindCall> calls;
        // A failed GetCalls gives the same empty list as a log without entries; the closing wait
        // for three calls is what needs real replies.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return calls;
        const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            LogindCall call;
            arg.beginStructure();
            // The fields have to be read in the order and with the types they were marshalled in:
            // time, method name, then the argument array.
            arg >> call.at >> call.method;
            QVariantList args;
            arg >> args;
            arg.endStructure();
            for (const QVariant &v : args)
                call.args.append(v.canConvert<QDBusVariant>() ? v.value<QDBusVariant>().variant() : v);
            calls.append(call);
        }
        arg.endArray();
        return calls;
    }

    // Keeps the log's order and repeats, and passes over other methods called on the manager.
    QStringList powerMethods()
    {
        QStringList methods;
        for (const LogindCall &c : logindCalls())
            if (c.method == QLatin1String("Reboot") || c.method == QLatin1String("PowerOff"))
                methods.append(c.method);
        return methods;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(bus.start());
        QVERIFY(bus.startLogind());
    }

    // Each tap tells the user at once and reaches logind 5 s later with true, also after the
    // page has gone; nothing reaches logind before the first tap.
    void actionsReachLogindFiveSecondsLater()
    {
        QSignalSpy messages(&TransientMessages::instance(), &TransientMessages::messageRequested);
        auto ui = std::make_unique<UiHarness>();
        SettingsHost::open(*ui, 3);
        // A failed check inside a helper returns only from that helper, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(ui->find(QStringLiteral("powerReboot"))->property("label").toString(), QStringLiteral("Reboot"));
        QCOMPARE(ui->find(QStringLiteral("powerShutdown"))->property("label").toString(), QStringLiteral("Shutdown"));
        ui->screenshot(QStringLiteral("settings_power"));
        QVERIFY(logindCalls().isEmpty());

        QElapsedTimer sinceTap;
        // Started before the first tap, so the time measured is at least the real delay.
        sinceTap.start();
        ui->tap(QStringLiteral("powerReboot"));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("Rebooting in 5 seconds"));
        QCOMPARE(messages.at(0).at(1).toInt(), 4000);
        ui->tap(QStringLiteral("powerShutdown"));
        // A repeated tap is not merged: it gives its own message and its own call, hence three of
        // both.
        ui->tap(QStringLiteral("powerShutdown"));
        QCOMPARE(messages.count(), 3);
        QCOMPARE(messages.at(2).at(0).toString(), QStringLiteral("Shutting down in 5 seconds"));
        QVERIFY(powerMethods().isEmpty());

        SettingsHost::closeByOutsideTap(*ui); // the actions stay asked for
        ui.reset();

        // Keeps the time of the first poll that found a call. Polling notices a call late rather
        // than early, so a correct 5 s delay cannot read as less than 5000.
        qint64 firstCallSeen = -1;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
            if (firstCallSeen < 0 && !powerMethods().isEmpty())
                firstCallSeen = sinceTap.elapsed();
            return powerMethods().size() == 3;
        }()), 15000);
        QVERIFY2(firstCallSeen >= 5000, qPrintable(QStringLiteral("first call seen after %1 ms").arg(firstCallSeen)));
        const QList<LogindCall> calls = logindCalls();
        QStringList order;
        for (const LogindCall &c : calls) {
            order.append(c.method);
            QCOMPARE(c.args, QVariantList{true});
        }
        // The list holds the whole log, not just the power methods, so an extra call of another
        // kind fails the comparison too.
        QCOMPARE(order, (QStringList{"Reboot", "PowerOff", "PowerOff"}));
    }
};

QTEST_MAIN(TestSettingsPower)
#include "test_settings_power.moc"
