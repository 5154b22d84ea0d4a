#include "Candidate.h"
#include "BusFixture.h"
#include "SettingsHost.h"
#include "controls/TransientMessages.h"
#include "settings/DevicesWidgetState.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QtTest>

namespace {

const QString kService = QStringLiteral("com.Tavik.Connectivity.Manager");
const QString kPath = QStringLiteral("/com/Tavik/Connectivity/Manager");


} // namespace


class TestSettingsDevices : public QObject
{
    Q_OBJECT

    BusFixture bus;
    QProcess *sim = nullptr;

    void startSim(const QString &parameters = QStringLiteral(R"({"period": 0.3, "pair_delay": 0.3})"))
    {
        sim = bus.startSim(parameters);
        QVERIFY(sim);
    }
    void pause(bool paused)
    {
        const QDBusMessage r = bus.call(kService, kPath, QStringLiteral("com.Tavik.Connectivity.Simulator"),
                                        QStringLiteral("Pause"), {paused});
        QCOMPARE(r.type(), QDBusMessage::ReplyMessage);
    }
    void emitSignal(const QString &name, const QString &signature, const QVariant &value)
    {
        const QDBusMessage r = bus.mockCall(kService, kPath, QStringLiteral("EmitSignal"),
                                            {kService, name, signature, QVariant(QVariantList{value})});
        QCOMPARE(r.type(), QDBusMessage::ReplyMessage);
    }
    void emitList(const QString &name, const QList<Candidate> &list)
    {
        emitSignal(name, QStringLiteral("a(ss)"), QVariant::fromValue(list));
    }
    void emitHealth(const QString &name, quint32 code) { emitSignal(name, QStringLiteral("u"), QVariant::fromValue(code)); }

    static DevicesWidgetState *pageState(UiHarness &ui)
    {
        QQuickItem *page = ui.find(QStringLiteral("devicesWidget"));
        return page ? page->property("state").value<DevicesWidgetState *>() : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qDBusRegisterMetaType<Candidate>();
        qDBusRegisterMetaType<QList<Candidate>>();
        QVERIFY(bus.start());
        startSim();
    }

    // waiting → list → pairing → paired → unpairing → list, on the sim's own signals.
    void scaleFromListToPairedAndBack()
    {
        pause(true);
        UiHarness ui;
        SettingsHost::open(ui, 1);
        if (QTest::currentTestFailed())
            return;
        DevicesWidgetState *state = pageState(ui);
        QVERIFY(state);
        QCOMPARE(state->view(), DevicesWidgetState::Waiting);
        QVERIFY(ui.find(QStringLiteral("devicesWaiting"))->isVisible());
        ui.screenshot(QStringLiteral("settings_scale_waiting"));

        pause(false);
        QTRY_COMPARE(state->view(), DevicesWidgetState::List);
        QTRY_VERIFY(ui.find(QStringLiteral("deviceRow2")));
        QQuickItem *row0 = ui.find(QStringLiteral("deviceRow0"));
        QCOMPARE(row0->property("title").toString(), QStringLiteral("Qell Scale QS-2"));
        QCOMPARE(row0->property("subtitle").toString(), QStringLiteral("C4:7F:51:0A:12:3B"));
        QVERIFY(!row0->property("busy").toBool());
        QVERIFY(row0->property("tappable").toBool());
        ui.screenshot(QStringLiteral("settings_scale_list"));

        pause(true); // hold the pairing steps' signals back until the view is checked
        UiHarness::tap(ui.find(QStringLiteral("deviceRow1")));
        QCOMPARE(state->connectingIndex(), 1);
        QVERIFY(ui.find(QStringLiteral("deviceRow1"))->property("busy").toBool());
        for (const char *name : {"deviceRow0", "deviceRow1", "deviceRow2"})
            QVERIFY2(!ui.find(QLatin1String(name))->property("tappable").toBool(), name);
        ui.screenshot(QStringLiteral("settings_scale_pairing"));

        // The sim reports "paired" after its pairing delay, paused or not.
        QTRY_COMPARE(state->view(), DevicesWidgetState::Paired);
        QCOMPARE(state->connectingIndex(), -1);
        QTRY_VERIFY(ui.find(QStringLiteral("devicesPaired"))->opacity() == 1.0);
        QCOMPARE(ui.find(QStringLiteral("pairedTitle"))->property("text").toString(), QStringLiteral("Qell Scale"));
        QQuickItem *status = ui.find(QStringLiteral("statusRow0"));
        QVERIFY(status);
        QCOMPARE(status->property("title").toString(), QStringLiteral("Status"));
        QCOMPARE(status->property("trailingText").toString(), QStringLiteral("Connected"));
        ui.screenshot(QStringLiteral("settings_scale_paired"));

        UiHarness::tap(ui.find(QStringLiteral("disconnectButton")));
        QVERIFY(state->disconnecting());
        QVERIFY(ui.find(QStringLiteral("disconnectButton"))->property("busy").toBool());
        ui.screenshot(QStringLiteral("settings_scale_unpairing"));
        // The sim answers and reports "unpaired" with its candidates: the list shows; the
        // spinner's own reset follows 3 s after the reply.
        QTRY_COMPARE(state->view(), DevicesWidgetState::List);
        QTRY_VERIFY_WITH_TIMEOUT(!state->disconnecting(), 6000);
        pause(false);
        SettingsHost::closeByOutsideTap(ui);
    }

    // An empty biosensor list empties whatever list is held 3 s later.
    void biosensorEmptyListSettlesEmpty()
    {
        pause(true);
        UiHarness ui;
        SettingsHost::open(ui, 0);
        if (QTest::currentTestFailed())
            return;
        DevicesWidgetState *state = pageState(ui);
        QVERIFY(state);
        QCOMPARE(ui.find(QStringLiteral("settingsHeading"))->property("text").toString(), QStringLiteral("Biosensor"));
        emitHealth(QStringLiteral("BiosensorHealth"), 6); // unpaired
        emitList(QStringLiteral("AvailableBiosensors"), {});
        emitList(QStringLiteral("AvailableBiosensors"), {{"Tavik BioSensor W1", "E8:2A:96:4C:71:05"}});
        QTRY_COMPARE(state->availableDevices().size(), 1);
        QCOMPARE(state->view(), DevicesWidgetState::List);
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), DevicesWidgetState::Waiting, 6000);
        QVERIFY(state->availableDevices().isEmpty());

        emitList(QStringLiteral("AvailableBiosensors"), {{"Tavik BioSensor W1", "E8:2A:96:4C:71:05"},
                                                         {"Tavik BioSensor W1", "E8:2A:96:4C:9B:E2"}});
        QTRY_COMPARE(state->view(), DevicesWidgetState::List);
        QTRY_VERIFY(ui.find(QStringLiteral("deviceRow1")));
        ui.screenshot(QStringLiteral("settings_biosensor_list"));

        emitHealth(QStringLiteral("BiosensorHealth"), 7); // paired
        QTRY_COMPARE(state->view(), DevicesWidgetState::Paired);
        QCOMPARE(state->pairedTitle(), QStringLiteral("BioSensor"));
        QTRY_VERIFY(ui.find(QStringLiteral("devicesPaired"))->opacity() == 1.0);
        ui.screenshot(QStringLiteral("settings_biosensor_paired"));
        emitHealth(QStringLiteral("BiosensorHealth"), 8); // lost: back to the list
        QTRY_COMPARE(state->view(), DevicesWidgetState::List);
        pause(false);
        SettingsHost::closeByOutsideTap(ui);
    }

    // A pair or unpair call that fails says why and gives the page back.
    void failedCallsReleaseThePage()
    {
        QSignalSpy messages(&TransientMessages::instance(), &TransientMessages::messageRequested);
        pause(true);
        UiHarness ui;
        SettingsHost::open(ui, 1);
        if (QTest::currentTestFailed())
            return;
        DevicesWidgetState *state = pageState(ui);
        emitHealth(QStringLiteral("ScaleHealth"), 5); // paired
        QTRY_COMPARE(state->view(), DevicesWidgetState::Paired);
        QTRY_VERIFY(ui.find(QStringLiteral("devicesPaired"))->opacity() == 1.0);
        bus.stopMock(sim, kService);
        sim = nullptr;

        SettingsHost::settle(ui);
        UiHarness::tap(ui.find(QStringLiteral("disconnectButton")));
        QTRY_COMPARE(messages.count(), 1);
        QVERIFY(!messages.at(0).at(0).toString().isEmpty());
        QVERIFY(!state->disconnecting());
        QCOMPARE(state->view(), DevicesWidgetState::Paired);
        QTRY_VERIFY(ui.find(QStringLiteral("messageBarText")) && ui.find(QStringLiteral("messageBarText"))->isVisible());
        ui.screenshot(QStringLiteral("settings_scale_unpair_failed"));
        SettingsHost::closeByOutsideTap(ui);

        // Back with a sim whose scale is unpaired; the list arrives, then the service goes.
        startSim(QStringLiteral(R"({"period": 0.3, "pair_delay": 0.3, "scale_paired": false})"));
        UiHarness ui2;
        SettingsHost::open(ui2, 1);
        if (QTest::currentTestFailed())
            return;
        state = pageState(ui2);
        QTRY_COMPARE(state->view(), DevicesWidgetState::List);
        QTRY_VERIFY(ui2.find(QStringLiteral("deviceRow0")));
        bus.stopMock(sim, kService);
        sim = nullptr;
        SettingsHost::settle(ui2);
        UiHarness::tap(ui2.find(QStringLiteral("deviceRow0")));
        QTRY_COMPARE(messages.count(), 2);
        QCOMPARE(state->connectingIndex(), -1);
        QVERIFY(ui2.find(QStringLiteral("deviceRow0"))->property("tappable").toBool());
        QVERIFY(!ui2.find(QStringLiteral("deviceRow0"))->property("busy").toBool());
        ui2.screenshot(QStringLiteral("settings_scale_pair_failed"));
    }
};

QTEST_MAIN(TestSettingsDevices)
#include "test_settings_devices.moc"
