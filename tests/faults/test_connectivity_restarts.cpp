// SPDX-License-Identifier: GPL-3.0-or-later
#include "BusFixture.h"
#include "bus/ComTavikConnectivityManager.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QtTest>

// The connectivity service crashing and coming back, again and again, while the shell listens.
class TestConnectivityRestarts : public QObject
{
    Q_OBJECT

private:
    BusFixture m_bus;
    const QString m_service = QStringLiteral("com.Tavik.Connectivity.Manager");
    const QString m_path = QStringLiteral("/com/Tavik/Connectivity/Manager");

private slots:
    void initTestCase() { QVERIFY(m_bus.start()); }

    // The same client and listeners serve all 20 rounds, so a signal heard in each round shows
    // that listening outlasts a change of the service's owner without a new listen call.
    void killedAndRestarted()
    {
        QObject ctx;
        QList<ComTavikConnectivityManagerScaleHealth> health;
        QStringList dataErrors;
        int dataRecords = 0;
        auto &client = tavikConnManager();
        client.scaleHealth().listen(&ctx, [&](const auto &r) { health << r; });
        client.scaleData().listen(&ctx, [&](const auto &) { ++dataRecords; }, [&](const QString &e) { dataErrors << e; });

        QProcess *sim = nullptr;
        for (int round = 0; round < 20; ++round) {
            // Null in round 0, which therefore checks a service that has not been started yet.
            if (sim)
                m_bus.stopMock(sim, m_service);

            // Stays empty until the reply comes, which tells no answer yet from a failed call.
            std::optional<Reply<bool>> whileAway;
            client.callUnpairBiosensor(&ctx, [&](const Reply<bool> &r) { whileAway = r; });
            QTRY_VERIFY(whileAway);
            QVERIFY(!whileAway->ok);
            // The bus itself gives this error for a name without an owner, so the failure is not a
            // timeout.
            QVERIFY2(whileAway->error.startsWith(QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")),
                     qPrintable(whileAway->error));

            sim = m_bus.startSim(QStringLiteral(R"({"period": 60})"));
            QVERIFY(sim);
            // The bus gives each new connection its own unique name; comparing the sender with it
            // below ties the signal to this round's process.
            const QString owner = m_bus.connection().interface()->serviceOwner(m_service).value();

            // A malformed reading, then a health code only this round sends.
            QDBusArgument partial;
            // Two members, (du), where a reading has the signature (duqbb): the listener must get
            // an error event and no record.
            partial.beginStructure();
            partial << 70.0 << 1u;
            partial.endStructure();
            QVERIFY(m_bus.mockCall(m_service, m_path, QStringLiteral("EmitSignal"),
                                   {m_service, QStringLiteral("ScaleData"), QStringLiteral("(du)"),
                                    QVariant::fromValue(QVariantList{QVariant::fromValue(partial)})})
                        .type() != QDBusMessage::ErrorMessage);
            // Codes run from 100 to 119, so one left from an earlier round cannot end the wait
            // below.
            const uint code = 100 + uint(round);
            QVERIFY(m_bus.call(m_service, m_path, QStringLiteral("com.Tavik.Connectivity.Simulator"),
                               QStringLiteral("SetScaleHealth"), {code})
                        .type() != QDBusMessage::ErrorMessage);
            QTRY_VERIFY(!health.isEmpty() && health.last().body() == code);
            QCOMPARE(health.last().sender, owner);
            // Needs no wait of its own, as the malformed reading was emitted before the health
            // code just received. One error is added per round: 1 after round 0, 20 after round
            // 19.
            QCOMPARE(dataErrors.size(), round + 1);

            // A successful call on the same client shows that the earlier failure did not stick.
            std::optional<Reply<QString>> version;
            client.getVersion(&ctx, [&](const Reply<QString> &r) { version = r; });
            QTRY_VERIFY(version);
            QVERIFY2(version->ok, qPrintable(version->error));
        }
        QCOMPARE(dataRecords, 0);
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestConnectivityRestarts)
#include "test_connectivity_restarts.moc"
