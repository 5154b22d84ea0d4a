// SPDX-License-Identifier: GPL-3.0-or-later
// The home screen while its services crash and come back: the connectivity service 20 times,
// NetworkManager 10 times. Each time the shell must pick up the new instance on its own.
#include "BusFixture.h"
#include "TestEnv.h"
#include "UiHarness.h"

#include "devices/DeviceStatus.h"
#include "network/NetworkManagerClient.h"

#include <QtTest>

namespace {

const char kConnectivity[] = "com.Tavik.Connectivity.Manager";
const char kNetworkManager[] = "org.freedesktop.NetworkManager";

} // namespace

class TestServiceRestarts : public QObject
{
    Q_OBJECT

    BusFixture m_bus;

    QObject *barState(UiHarness &ui)
    {
        QQuickItem *bar = ui.find(QStringLiteral("statusBar"));
        return bar ? qvariant_cast<QObject *>(bar->property("statusBarState")) : nullptr;
    }
    static StatusState look(QObject *state, const char *name) { return state->property(name).value<StatusState>(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_bus.start());
        // As main.cpp does before the root loads: the mirror follows NetworkManager from here on.
        bool connected = false;
        nmClient().connectToDaemon(this, [&connected] { connected = true; });
        QTRY_VERIFY(connected);
    }

    // Killed and restarted 20 times; each new instance starts with the devices in the other
    // state, so the indicators only follow if the health signals of the new instance arrive.
    void connectivityServiceRestarts()
    {
        const StatusState scaleOn = statusBarLook(scaleStatus::idle), scaleOff = statusBarLook(scaleStatus::unpaired);
        const StatusState watchOn = statusBarLook(biosensorStatus::connected), watchOff = statusBarLook(biosensorStatus::unpaired);
        QVERIFY(scaleOn != scaleOff && watchOn != watchOff);

        ScopedDataHome home;
        QProcess *nm = m_bus.startNetworkManager();
        QVERIFY(nm);
        UiHarness ui;
        QVERIFY(ui.loadRoot());
        QObject *state = nullptr;
        QTRY_VERIFY((state = barState(ui)));

        for (int round = 0; round < 20; ++round) {
            const bool paired = round % 2 == 0;
            QProcess *sim = m_bus.startSim(QStringLiteral(R"({"scale_paired": %1, "biosensor_paired": %1, "period": 0.5})")
                                               .arg(paired ? QStringLiteral("true") : QStringLiteral("false")));
            QVERIFY2(sim, "the simulator did not start");
            QTRY_COMPARE_WITH_TIMEOUT(look(state, "scaleStatus"), paired ? scaleOn : scaleOff, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(look(state, "watchStatus"), paired ? watchOn : watchOff, 5000);
            m_bus.stopMock(sim, QLatin1String(kConnectivity));
        }
        // Still one live, working window.
        QVERIFY(ui.find(QStringLiteral("timeText")));
        m_bus.stopMock(nm, QLatin1String(kNetworkManager));
    }

    // Killed and restarted 10 times with another global state each time: the mirror reloads and
    // the network indicator shows the new state within 3 seconds.
    void networkManagerRestarts()
    {
        ScopedDataHome home;
        UiHarness ui;
        QVERIFY(ui.loadRoot());
        QObject *state = nullptr;
        QTRY_VERIFY((state = barState(ui)));

        const quint32 states[] = {70, 20, 50, 40, 60};
        for (int round = 0; round < 10; ++round) {
            const quint32 expected = states[round % 5];
            QProcess *nm = m_bus.startNetworkManager(QStringLiteral(R"({"State": %1})").arg(expected));
            QVERIFY2(nm, "the NetworkManager mock did not start");
            QTRY_COMPARE_WITH_TIMEOUT(nmClient().globalState(), expected, 3000);
            QTRY_COMPARE_WITH_TIMEOUT(state->property("networkState").toUInt(), expected, 3000);
            m_bus.stopMock(nm, QLatin1String(kNetworkManager));
            // Gone: the mirror is emptied, not left showing the dead daemon's state.
            QTRY_COMPARE_WITH_TIMEOUT(nmClient().globalState(), 0u, 3000);
        }
    }
};

QTEST_MAIN(TestServiceRestarts)
#include "test_service_restarts.moc"
