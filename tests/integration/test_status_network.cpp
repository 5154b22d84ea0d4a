// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"
#include "BusFixture.h"
#include "home/StatusBarState.h"
#include "network/NetworkManagerClient.h"

#include <QtTest>

// The network indicator follows NetworkManager's global state through the mirror's 2-second poll.
class TestStatusNetwork : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Connects the shared mirror once for both tests and waits for 70, because both expect
    // StatusState::Good right after the bar's setUp().
    void initTestCase()
    {
        QVERIFY(m_bus.start());
        m_nm = m_bus.startNetworkManager();
        QVERIFY(m_nm);
        bool connected = false;
        nmClient().connectToDaemon(this, [&connected] { connected = true; });
        QTRY_VERIFY(connected);
        QTRY_COMPARE(nmClient().globalState(), 70u);
    }

    void followsEachChangeOnce()
    {
        // Capturing starts before the bar exists, because setUp() already prints a line for the
        // state it finds.
        StdoutCapture out;
        StatusBarState bar;
        bar.setUp();
        QCOMPARE(bar.networkState(), 70u);
        QCOMPARE(bar.wifiStatus(), StatusState::Good);

        struct Step {
            quint32 nm;
            StatusState look;
            QString name;
        };
        // Each state differs from the one before it, starting from 70, so each step brings one
        // line; the last returns to 70 for the checks that follow.
        const QList<Step> steps = {
            {30, StatusState::Error, QStringLiteral("disconnecting")},
            {20, StatusState::Empty, QStringLiteral("disconnected")},
            {40, StatusState::Error, QStringLiteral("connecting")},
            {60, StatusState::Warning, QStringLiteral("connectedSite")},
            {70, StatusState::Good, QStringLiteral("connectedGlobal")},
        };
        for (const Step &step : steps) {
            setState(step.nm);
            // Five seconds leave room for two polls of 2 s.
            QTRY_COMPARE_WITH_TIMEOUT(bar.networkState(), step.nm, 5000);
            QCOMPARE(bar.wifiStatus(), step.look);
        }
        // One line from setUp() plus one for each of the five steps: six in all.
        QStringList expected{QStringLiteral("########### new state: connectedGlobal")};
        for (const Step &step : steps)
            expected << QStringLiteral("########### new state: ") + step.name;
        QCOMPARE(out.lines().filter(QStringLiteral("new state")), expected);

        // The same state seen again prints nothing and redraws nothing.
        QSignalSpy redraws(&bar, &StatusBarState::networkChanged);
        setState(70);
        // wait() returns false if no signal came; 2500 ms spans at least one 2 s poll.
        QVERIFY(!redraws.wait(2500));
        QCOMPARE(out.countStartingWith(QStringLiteral("########### new state: ")), expected.size());
    }

    // When NetworkManager goes away the state counts as unknown: red.
    void unknownWithoutManager()
    {
        StdoutCapture out;
        StatusBarState bar;
        bar.setUp();
        QCOMPARE(bar.wifiStatus(), StatusState::Good);
        // Nothing starts the mock again, so this has to stay the last test; Qt Test runs the slots
        // in the order declared.
        m_bus.stopMock(m_nm, QStringLiteral("org.freedesktop.NetworkManager"));
        m_nm = nullptr;
        QTRY_COMPARE_WITH_TIMEOUT(bar.wifiStatus(), StatusState::Error, 5000);
        QCOMPARE(out.count(QStringLiteral("########### new state: unknown")), 1);
    }

private:
    void setState(quint32 state)
    {
        // A failed reply marks the test as failed but returns only from this helper, not from the
        // calling test.
        const QDBusMessage reply = m_bus.mockCall(QStringLiteral("org.freedesktop.NetworkManager"),
                                                  QStringLiteral("/org/freedesktop/NetworkManager"),
                                                  QStringLiteral("SetGlobalConnectionState"), {state});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    }

    BusFixture m_bus;
    // Set by initTestCase() and null again once the mock is stopped.
    QProcess *m_nm = nullptr;
};

QTEST_GUILESS_MAIN(TestStatusNetwork)
#include "test_status_network.moc"
