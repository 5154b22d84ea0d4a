// SPDX-License-Identifier: GPL-3.0-or-later
#include "Candidate.h"
#include "BusFixture.h"
#include "SettingsHost.h"
#include "TestEnv.h"
#include "bus/ComTavikConnectivityManager.h"
#include "controls/TransientMessages.h"
#include "settings/DevicesWidgetState.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QPointer>
#include <QtTest>

namespace {

// Serves as the bus name of the calls and also as the interface name of the signals sent through
// emitSignal.
const QString kService = QStringLiteral("com.Tavik.Connectivity.Manager");
const QString kPath = QStringLiteral("/com/Tavik/Connectivity/Manager");


} // namespace


// Tests the scale and biosensor pages of the settings against a simulated service. A slot pauses
// the simulator's own sends, opens a page, and then plays the service's part with emitHealth and
// emitList, or lets the simulator run. Signals reach the page only when the event loop turns, so
// their effects are awaited with QTRY macros, while the effects of a tap are mostly checked at
// once. The simulator is shared: slots resume it when done, and its recorded calls and pair error
// carry over unless cleared.
class TestSettingsDevices : public QObject
{
    Q_OBJECT

    BusFixture bus;
    // Null means that no simulator is running. A slot that stops it must also reset this pointer,
    // because ensureSim goes by it.
    QProcess *sim = nullptr;

    // The short default period and pairing delay keep the waits of the slots short.
    void startSim(const QString &parameters = QStringLiteral(R"({"period": 0.3, "pair_delay": 0.3})"))
    {
        sim = bus.startSim(parameters);
        // On failure this returns to the caller, not out of the test, so callers that must stop
        // have to check for themselves.
        QVERIFY(sim);
    }
    // Holds back the simulator's periodic sends, not the outcome of a pairing. The state stays in
    // the process from slot to slot, so every slot sets it at its start instead of relying on the
    // one before.
    void pause(bool paused)
    {
        const QDBusMessage r = bus.call(kService, kPath, QStringLiteral("com.Tavik.Connectivity.Simulator"),
                                        QStringLiteral("Pause"), {paused});
        QCOMPARE(r.type(), QDBusMessage::ReplyMessage);
    }
    // Makes the mock send a signal with one argument. The value is wrapped in a one-element list
    // because EmitSignal takes an array of arguments. The reply only says that the mock took the
    // request: the page may not have handled the signal yet.
    void emitSignal(const QString &name, const QString &signature, const QVariant &value)
    {
        const QDBusMessage r = bus.mockCall(kService, kPath, QStringLiteral("EmitSignal"),
                                            {kService, name, signature, QVariant(QVariantList{value})});
        QCOMPARE(r.type(), QDBusMessage::ReplyMessage);
    }
    // Works only after initTestCase has registered the D-Bus types. Passing a typed list matters
    // for an empty one too, as it still goes out as an array of string pairs.
    void emitList(const QString &name, const QList<Candidate> &list)
    {
        emitSignal(name, QStringLiteral("a(ss)"), QVariant::fromValue(list));
    }
    // The code has to be unsigned 32-bit to match the signature "u"; a plain int would be sent as
    // "i".
    void emitHealth(const QString &name, quint32 code) { emitSignal(name, QStringLiteral("u"), QVariant::fromValue(code)); }

    void ensureSim()
    {
        if (!sim)
            startSim();
    }
    // Sets the error text with which the simulator fails pair calls. The text is kept in the
    // simulator, so the slot that uses it must reset it.
    void setPairError(const QString &text)
    {
        const QDBusMessage r = bus.call(kService, kPath, QStringLiteral("com.Tavik.Connectivity.Simulator"),
                                        QStringLiteral("SetPairError"), {text});
        QCOMPARE(r.type(), QDBusMessage::ReplyMessage);
    }
    // Opens the scale page on an unpaired scale, with the sim's own sends held back.
    DevicesWidgetState *openQuietScalePage(UiHarness &ui)
    {
        // A simulator has to be running before it can be paused, and it is paused before the page
        // opens so that none of its lists mixes with those the test sends.
        ensureSim();
        pause(true);
        SettingsHost::open(ui, 1);
        if (QTest::currentTestFailed())
            return nullptr;
        emitHealth(QStringLiteral("ScaleHealth"), 4); // unpaired
        // The health signal may still be on its way here, so callers wait for a later effect, such
        // as their list arriving, before they act.
        return pageState(ui);
    }
    // Builds candidates numbered from 1 in two decimal digits: the first is "Scale 01" with an id
    // ending in ":01", the tenth ends in ":10". Rows count from 0, so deviceRow5 shows "Scale 06".
    static QList<Candidate> scales(int count)
    {
        QList<Candidate> list;
        for (int i = 1; i <= count; ++i)
            list.append({QStringLiteral("Scale %1").arg(i, 2, 10, QLatin1Char('0')),
                         QStringLiteral("C4:7F:51:00:00:%1").arg(i, 2, 10, QLatin1Char('0'))});
        return list;
    }

    // Whether an item is drawn at full strength (no fade under way along its parents).
    static bool opaque(QQuickItem *item)
    {
        // Opacity multiplies down the item tree, so an item at 1.0 inside a parent at 0.5 is drawn
        // at half strength. A null item skips the loop and counts as opaque, so callers make sure
        // that it exists first.
        for (; item; item = item->parentItem())
            if (item->opacity() < 1.0)
                return false;
        return true;
    }

    // The ids the service was asked to pair through `method` ("PairScale", "PairBiosensor"),
    // oldest first. The shell's own calls before it are in: a property read through the
    // shell's connection, answered by the same service, orders them first.
    QStringList pairCalls(const QString &method)
    {
        bool read = false;
        QObject ctx;
        // The version itself is of no interest. D-Bus keeps the order of messages between two
        // peers, so once this reply is back, the pair calls sent earlier on the same connection
        // have reached the service.
        tavikConnManager().getVersion(&ctx, [&read](const Reply<QString> &) { read = true; });
        // Failures come back as a one-element list holding the reason. The caller's comparison
        // then fails with that text, where an empty list would read as "no pair call was made".
        if (!QTest::qWaitFor([&read] { return read; }, 5000))
            return {QStringLiteral("<the shell's bus connection did not answer>")};
        const QDBusMessage reply = bus.mockCall(kService, kPath, QStringLiteral("GetMethodCalls"), {method});
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {reply.errorMessage()};
        QStringList ids;
        // The reply is an array of structures, each a 64-bit time followed by the argument list.
        // The reads below must follow that layout exactly, including the begin and end calls.
        const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            quint64 at = 0;
            QVariantList args;
            arg.beginStructure();
            arg >> at >> args;
            arg.endStructure();
            const QVariant id = args.value(0);
            // The id may arrive wrapped in a D-Bus variant, which has to be opened to get at the
            // text. A single call with an empty id gives a list of one empty string, which differs
            // from the empty list of no calls.
            ids.append(id.canConvert<QDBusVariant>() ? id.value<QDBusVariant>().variant().toString() : id.toString());
        }
        arg.endArray();
        return ids;
    }

    // Null when the page is not there or its "state" has another type.
    static DevicesWidgetState *pageState(UiHarness &ui)
    {
        QQuickItem *page = ui.find(QStringLiteral("devicesWidget"));
        return page ? page->property("state").value<DevicesWidgetState *>() : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Qt D-Bus can marshal a custom type only once it is registered, and the element and the
        // list are separate types. Without both, emitList could not send its argument.
        qDBusRegisterMetaType<Candidate>();
        qDBusRegisterMetaType<QList<Candidate>>();
        QVERIFY(bus.start());
        startSim();
    }

    // waiting → list → pairing → paired → unpairing → list, on the sim's own signals.
    void scaleFromListToPairedAndBack()
    {
        // Paused before the page opens, so that no list arrives and the waiting view can be
        // checked.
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
        // Waits for the third row, so that the list is complete before rows are read and later
        // tapped.
        QTRY_VERIFY(ui.find(QStringLiteral("deviceRow2")));
        QQuickItem *row0 = ui.find(QStringLiteral("deviceRow0"));
        QCOMPARE(row0->property("title").toString(), QStringLiteral("Qell Scale QS-2"));
        QCOMPARE(row0->property("subtitle").toString(), QStringLiteral("C4:7F:51:0A:12:3B"));
        QVERIFY(!row0->property("busy").toBool());
        QVERIFY(row0->property("tappable").toBool());
        ui.screenshot(QStringLiteral("settings_scale_list"));

        pause(true); // hold the pairing steps' signals back until the view is checked
        ui.tap(QStringLiteral("deviceRow1"));
        // Checked without waiting: the tap itself records the device and locks the page, before
        // the service has answered.
        QCOMPARE(state->connectingId(), std::optional<QString>(QStringLiteral("C4:7F:51:0A:3E:90")));
        QVERIFY(ui.find(QStringLiteral("deviceRow1"))->property("busy").toBool());
        // The row being paired is locked as well, so a second tap on it cannot start another
        // pairing.
        for (const char *name : {"deviceRow0", "deviceRow1", "deviceRow2"})
            QVERIFY2(!ui.find(QLatin1String(name))->property("tappable").toBool(), name);
        ui.screenshot(QStringLiteral("settings_scale_pairing"));

        // The sim reports "paired" after its pairing delay, paused or not.
        QTRY_COMPARE(state->view(), DevicesWidgetState::Paired);
        QVERIFY(!state->pairing());
        // The view changes before its fade has ended. Waiting for full opacity gives a stable
        // screenshot and a button that can be tapped.
        QTRY_VERIFY(ui.find(QStringLiteral("devicesPaired"))->opacity() == 1.0);
        QCOMPARE(ui.find(QStringLiteral("pairedTitle"))->property("text").toString(), QStringLiteral("Qell Scale"));
        QQuickItem *status = ui.find(QStringLiteral("statusRow0"));
        QVERIFY(status);
        QCOMPARE(status->property("title").toString(), QStringLiteral("Status"));
        QCOMPARE(status->property("trailingText").toString(), QStringLiteral("Connected"));
        ui.screenshot(QStringLiteral("settings_scale_paired"));

        ui.tap(QStringLiteral("disconnectButton"));
        QVERIFY(state->disconnecting());
        QVERIFY(ui.find(QStringLiteral("disconnectButton"))->property("busy").toBool());
        ui.screenshot(QStringLiteral("settings_scale_unpairing"));
        // The sim answers and reports "unpaired" with its candidates: the list shows; the
        // spinner's own reset follows 3 s after the reply.
        QTRY_COMPARE(state->view(), DevicesWidgetState::List);
        // The timeout leaves room for the 3 s reset, which comes after the list is already
        // showing.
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
        // The order matters: the empty list starts the 3 s wait, and the list with one device
        // arrives within it.
        emitList(QStringLiteral("AvailableBiosensors"), {});
        emitList(QStringLiteral("AvailableBiosensors"), {{"Tavik BioSensor W1", "E8:2A:96:4C:71:05"}});
        // Shows that the second list was taken in, so the later change to Waiting clears a real
        // entry and not a list that was empty all along.
        QTRY_COMPARE(state->availableDevices()->count(), 1);
        QCOMPARE(state->view(), DevicesWidgetState::List);
        // Nothing is sent between the two views, so only the delayed effect of the earlier empty
        // list can cause this change.
        QTRY_COMPARE_WITH_TIMEOUT(state->view(), DevicesWidgetState::Waiting, 6000);
        QVERIFY(state->availableDevices()->count() == 0);

        // A list that comes after the clearing is shown as usual.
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
        // The simulator is paused and no new list is sent, so the page goes back to the candidates
        // it held before the pairing.
        emitHealth(QStringLiteral("BiosensorHealth"), 8); // lost: back to the list
        QTRY_COMPARE(state->view(), DevicesWidgetState::List);
        pause(false);
        SettingsHost::closeByOutsideTap(ui);
    }

    // A re-sent list moves no row from under the finger: with 40 scales, the row of
    // "Scale 06" scrolled into view stays that row (same delegate, same place) through a list
    // with one scale added at the end and one with an earlier scale gone and another renamed;
    // the tap pairs "Scale 06".
    void resentListsKeepRows()
    {
        UiHarness ui;
        DevicesWidgetState *state = openQuietScalePage(ui);
        QVERIFY(state);
        QList<Candidate> list = scales(40);
        emitList(QStringLiteral("AvailableScales"), list);
        QTRY_COMPARE(state->availableDevices()->count(), 40);
        QQuickItem *listView = ui.find(QStringLiteral("devicesList"));
        // The list may still be fading in, and scrolling and measuring are left until that is
        // over.
        QTRY_VERIFY(opaque(listView));
        QMetaObject::invokeMethod(listView, "positionViewAtIndex", Q_ARG(int, 5), Q_ARG(int, 1 /* ListView.Beginning */));
        SettingsHost::settle(ui);
        // A QPointer turns null when its object is destroyed. The later checks on it therefore
        // show that this very delegate lived on, not merely that some delegate has the same title.
        QPointer<QQuickItem> row = ui.find(QStringLiteral("deviceRow5"));
        QVERIFY(row);
        QCOMPARE(row->property("title").toString(), QStringLiteral("Scale 06"));
        const qreal contentY = listView->property("contentY").toReal();
        // At the top of the list an unchanged position would prove little, so the view must really
        // have scrolled.
        QVERIFY(contentY > 0);
        const QPointF spot = row->mapToScene(QPointF(row->width() / 2, row->height() / 3));

        DeviceListModel *model = state->availableDevices();
        // The spies are attached after the first list, so they count only what the two re-sent
        // lists do to the model.
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
        list.append({QStringLiteral("Scale 41"), QStringLiteral("C4:7F:51:00:00:41")});
        emitList(QStringLiteral("AvailableScales"), list);
        QTRY_COMPARE(model->count(), 41);
        SettingsHost::settle(ui);
        QVERIFY(row);
        QCOMPARE(listView->property("contentY").toReal(), contentY);
        QCOMPARE(row->mapToScene(QPointF(row->width() / 2, row->height() / 3)), spot);
        // Removing index 2 drops "Scale 03" and moves the later ones up: "Scale 06" goes from 5 to
        // 4 and "Scale 07" from 6 to 5. Index 5 is therefore "Scale 07", which gets a new name but
        // keeps its id.
        list.removeAt(2);
        list[5].name = QStringLiteral("Scale 07 (low battery)");
        emitList(QStringLiteral("AvailableScales"), list);
        QTRY_COMPARE(model->count(), 40);
        // The one change is the renamed scale. The scale added and the scale removed must not show
        // up as changed data.
        QCOMPARE(changes.count(), 1);
        // A model reset would make the view rebuild its delegates and lose the row under the
        // finger.
        QCOMPARE(resets.count(), 0);
        SettingsHost::settle(ui);
        QVERIFY(row); // the delegate of the unchanged row survived both lists
        QCOMPARE(row->property("title").toString(), QStringLiteral("Scale 06"));
        // The object name follows the index, so the same delegate is now called deviceRow4.
        QCOMPARE(row->objectName(), QStringLiteral("deviceRow4"));
        ui.screenshot(QStringLiteral("settings_scale_resent"));

        // The position is worked out afresh from the delegate, since a row above it has been
        // removed.
        UiHarness::tapAt(ui.window(), row->mapToScene(QPointF(row->width() / 2, row->height() / 3)));
        QCOMPARE(state->connectingId(), std::optional<QString>(QStringLiteral("C4:7F:51:00:00:06")));
        QVERIFY(row->property("busy").toBool());
        pause(false);
        SettingsHost::closeByOutsideTap(ui);
    }

    // A scale stops advertising once its pairing starts: the spinner leaves with it, no other
    // row takes it, the page stays locked until the pairing's outcome, and the spinner comes
    // back if the device does.
    void pairingFollowsTheDevice()
    {
        UiHarness ui;
        DevicesWidgetState *state = openQuietScalePage(ui);
        QVERIFY(state);
        const Candidate one{QStringLiteral("Scale One"), QStringLiteral("C4:7F:51:00:01:01")};
        const Candidate two{QStringLiteral("Scale Two"), QStringLiteral("C4:7F:51:00:02:02")};
        const Candidate three{QStringLiteral("Scale Three"), QStringLiteral("C4:7F:51:00:03:03")};
        emitList(QStringLiteral("AvailableScales"), {one, two, three});
        QTRY_VERIFY(ui.find(QStringLiteral("deviceRow2")));
        SettingsHost::settle(ui);
        ui.tap(QStringLiteral("deviceRow1"));
        QCOMPARE(state->connectingId(), std::optional<QString>(two.id));

        // Leaves out the device being paired, as happens when it stops advertising.
        emitList(QStringLiteral("AvailableScales"), {one, three});
        QTRY_COMPARE(state->availableDevices()->count(), 2);
        SettingsHost::settle(ui);
        QCOMPARE(state->view(), DevicesWidgetState::List);
        // The pairing is tied to the device id and not to a row, so it goes on although no row
        // shows that id.
        QVERIFY(state->pairing());
        QCOMPARE(state->connectingId(), std::optional<QString>(two.id));
        // "Scale Three" now sits at index 1, where the paired device was. It must not take over
        // the spinner, yet it stays locked like the other row.
        for (const char *name : {"deviceRow0", "deviceRow1"}) {
            QQuickItem *row = ui.find(QLatin1String(name));
            QVERIFY2(!row->property("busy").toBool(), name);
            QVERIFY2(!row->property("tappable").toBool(), name);
        }
        QCOMPARE(ui.find(QStringLiteral("deviceRow1"))->property("title").toString(), three.name);
        ui.screenshot(QStringLiteral("settings_scale_pairing_device_gone"));
        // A tap on a locked row must leave the pairing as it is.
        ui.tap(QStringLiteral("deviceRow1"));
        QCOMPARE(state->connectingId(), std::optional<QString>(two.id));

        emitList(QStringLiteral("AvailableScales"), {one, two, three});
        // The row is looked up on every poll and checked for null first, as it may not be there
        // yet while the list changes.
        QTRY_VERIFY(ui.find(QStringLiteral("deviceRow1"))
                    && ui.find(QStringLiteral("deviceRow1"))->property("busy").toBool());
        // "Scale Three" is back at index 2, and the spinner has returned to the middle row only.
        QVERIFY(!ui.find(QStringLiteral("deviceRow2"))->property("busy").toBool());

        emitHealth(QStringLiteral("ScaleHealth"), 5); // paired
        QTRY_COMPARE(state->view(), DevicesWidgetState::Paired);
        QVERIFY(!state->pairing());
        pause(false);
        SettingsHost::closeByOutsideTap(ui);
    }

    // A candidate whose id is the empty text is a device like any other: its tap locks every
    // row and puts the spinner on its own, one pair call goes out, and taps on the locked rows
    // send nothing more.
    void emptyIdPairsLikeAnyOther_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("device"); // prefix of the signals: "Scale", "Biosensor"
        QTest::addColumn<quint32>("unpaired");
        QTest::addColumn<quint32>("paired");
        // The columns are the entry to open, the name prefix and the two health codes. The suffix
        // u is needed because Qt Test requires the exact type of the column, here quint32.
        QTest::newRow("scale") << 1 << QStringLiteral("Scale") << 4u << 5u;
        QTest::newRow("biosensor") << 0 << QStringLiteral("Biosensor") << 6u << 7u;
    }
    void emptyIdPairsLikeAnyOther()
    {
        QFETCH(int, entry);
        QFETCH(QString, device);
        QFETCH(quint32, unpaired);
        QFETCH(quint32, paired);
        // The prefix gives every name the service uses: "Scale" becomes ScaleHealth,
        // AvailableScales and PairScale.
        const QString health = device + QStringLiteral("Health");
        const QString list = QStringLiteral("Available") + device + QLatin1Char('s');
        const QString pairMethod = QStringLiteral("Pair") + device;
        ensureSim();
        pause(true);
        UiHarness ui;
        SettingsHost::open(ui, entry);
        if (QTest::currentTestFailed())
            return;
        DevicesWidgetState *state = pageState(ui);
        QVERIFY(state);
        emitHealth(health, unpaired);
        // Earlier slots have made pair calls on the same simulator, so its record is emptied
        // before the tap that is to be counted.
        QCOMPARE(bus.mockCall(kService, kPath, QStringLiteral("ClearCalls")).type(), QDBusMessage::ReplyMessage);
        emitList(list, {{QStringLiteral("Unnamed"), QString()}, {QStringLiteral("Named"), QStringLiteral("C4:7F:51:00:0E:01")}});
        QTRY_VERIFY(ui.find(QStringLiteral("deviceRow1")));
        SettingsHost::settle(ui);
        QCOMPARE(ui.find(QStringLiteral("deviceRow0"))->property("subtitle").toString(), QString());

        ui.tap(QStringLiteral("deviceRow0"));
        QVERIFY(state->pairing());
        // An optional that holds an empty string is not the same as an empty optional. Code that
        // took an empty id for "not pairing" would leave the page unlocked here.
        QCOMPARE(state->connectingId(), std::optional<QString>(QString()));
        SettingsHost::settle(ui);
        QVERIFY(ui.find(QStringLiteral("deviceRow0"))->property("busy").toBool());
        QVERIFY(!ui.find(QStringLiteral("deviceRow1"))->property("busy").toBool());
        for (const char *name : {"deviceRow0", "deviceRow1"})
            QVERIFY2(!ui.find(QLatin1String(name))->property("tappable").toBool(), name);
        ui.screenshot(QStringLiteral("settings_%1_pairing_empty_id").arg(device.toLower()));
        // Both rows are locked by now, so neither tap may add a call to the record checked next.
        ui.tap(QStringLiteral("deviceRow0"));
        ui.tap(QStringLiteral("deviceRow1"));
        // Expects a list with one empty string, meaning one call with an empty id. No call would
        // give an empty list, and each extra call one more entry.
        QCOMPARE(pairCalls(pairMethod), QStringList{QString()});

        emitHealth(health, paired);
        QTRY_COMPARE(state->view(), DevicesWidgetState::Paired);
        QVERIFY(!state->pairing());
        // Unpaired again: the list is back, free to tap, with no spinner left on the row.
        emitHealth(health, unpaired);
        QTRY_COMPARE(state->view(), DevicesWidgetState::List);
        // The list fades back in after the view has changed.
        QTRY_VERIFY(opaque(ui.find(QStringLiteral("devicesList"))));
        QVERIFY(ui.find(QStringLiteral("deviceRow0"))->property("tappable").toBool());
        QVERIFY(!ui.find(QStringLiteral("deviceRow0"))->property("busy").toBool());
        pause(false);
        SettingsHost::closeByOutsideTap(ui);
    }

    // A Python service's traceback: the bar shows three lines of it, the log all of it on one
    // "Unhandled error in" line, and the page is given back.
    void failedPairingShowsBoundedError()
    {
        // The text has 32 lines: the heading, 30 file lines numbered 100 to 129, and the error
        // itself.
        QStringList traceback{QStringLiteral("Traceback (most recent call last):")};
        for (int i = 0; i < 30; ++i)
            traceback.append(QStringLiteral("  File \"/usr/lib/tavik/conn.py\", line %1, in pair_scale").arg(100 + i));
        // The markup in the message has to reach the log unchanged, as the full comparison below
        // shows.
        traceback.append(QStringLiteral("RuntimeError: <b>radio</b> busy"));
        const QString error = traceback.join(QLatin1Char('\n'));
        UiHarness ui;
        DevicesWidgetState *state = openQuietScalePage(ui);
        QVERIFY(state);
        // Comes after the page is opened, because openQuietScalePage is what makes sure that a
        // simulator is running.
        setPairError(error);
        emitList(QStringLiteral("AvailableScales"), scales(3));
        QTRY_VERIFY(ui.find(QStringLiteral("deviceRow0")));
        SettingsHost::settle(ui);
        QStringList printed;
        {
            // The capture covers only the tap and the wait for its outcome. The checks come after
            // the block, so that their own output is not swallowed by it.
            StdoutCapture out;
            ui.tap(QStringLiteral("deviceRow0"));
            (void)QTest::qWaitFor([state] { return !state->pairing(); }, 5000);
            printed = out.stop();
        }
        // Reset before the checks, since one that fails leaves the slot at once and would pass the
        // error on to the next slot.
        setPairError({});
        QVERIFY(!state->pairing());
        QVERIFY(ui.find(QStringLiteral("deviceRow0"))->property("tappable").toBool());
        const QStringList unhandled = printed.filter(QStringLiteral("Unhandled error in "));
        // The text is logged once, and in one line: with real line breaks the traceback would be
        // spread over several entries.
        QCOMPARE(unhandled.size(), 1);
        QString flat = error;
        // Each line break becomes a backslash and an "n", so the 32 lines are joined by 31 such
        // pairs.
        flat.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        QCOMPARE(unhandled.first(),
                 QStringLiteral("Unhandled error in PairScale: org.freedesktop.DBus.Python.RuntimeError: ") + flat);

        QQuickItem *text = nullptr;
        // The item is looked up again on each poll and kept in "text", which the checks below use.
        QTRY_VERIFY((text = ui.find(QStringLiteral("messageBarText"))) && text->isVisible());
        SettingsHost::settle(ui);
        QVERIFY(text->property("text").toString().contains(QStringLiteral("Traceback (most recent call last):")));
        // Three lines shown together with "truncated" mean that the bar cut the long text, instead
        // of growing with it or receiving a shorter one.
        QCOMPARE(text->property("lineCount").toInt(), 3);
        QVERIFY(text->property("truncated").toBool());
        QQuickItem *bar = ui.find(QStringLiteral("messageBar"));
        QVERIFY(bar);
        // Whatever the length of the error, the bar has to stay below a fifth of the window's
        // height.
        QVERIFY2(bar->height() < ui.window()->height() * 0.2, qPrintable(QString::number(bar->height())));
        QTRY_VERIFY(opaque(text));
        ui.screenshot(QStringLiteral("settings_scale_pair_traceback"));
        pause(false);
        SettingsHost::closeByOutsideTap(ui);
    }

    // A pair or unpair call that fails says why and gives the page back.
    void failedCallsReleaseThePage()
    {
        // The message source is a singleton, so this one spy covers both harnesses and its count
        // runs on: 1 after the failed unpair call, 2 after the failed pair call.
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
        // The service goes away while the page still shows Paired, so the call made by the button
        // finds no receiver and fails.
        bus.stopMock(sim, kService);
        sim = nullptr;

        SettingsHost::settle(ui);
        ui.tap(QStringLiteral("disconnectButton"));
        QTRY_COMPARE(messages.count(), 1);
        QVERIFY(!messages.at(0).at(0).toString().isEmpty());
        QVERIFY(!state->disconnecting());
        // A failed call must not be taken for an unpaired scale: the page stays as it was, with
        // the button free again.
        QCOMPARE(state->view(), DevicesWidgetState::Paired);
        QTRY_VERIFY(ui.find(QStringLiteral("messageBarText")) && ui.find(QStringLiteral("messageBarText"))->isVisible());
        ui.screenshot(QStringLiteral("settings_scale_unpair_failed"));
        SettingsHost::closeByOutsideTap(ui);

        // Back with a sim whose scale is unpaired; the list arrives, then the service goes.
        startSim(QStringLiteral(R"({"period": 0.3, "pair_delay": 0.3, "scale_paired": false})"));
        // A second harness gives a fresh page, which learns its state from the new simulator. The
        // first one lives on until the slot ends, so the state pointer has to be read again from
        // this one.
        UiHarness ui2;
        SettingsHost::open(ui2, 1);
        if (QTest::currentTestFailed())
            return;
        state = pageState(ui2);
        // The new simulator is a fresh process that was not paused, so its list arrives without
        // emitList.
        QTRY_COMPARE(state->view(), DevicesWidgetState::List);
        QTRY_VERIFY(ui2.find(QStringLiteral("deviceRow0")));
        // Stopped only once a row is there: the list stays on screen without the service, which
        // leaves something to tap.
        bus.stopMock(sim, kService);
        sim = nullptr;
        SettingsHost::settle(ui2);
        ui2.tap(QStringLiteral("deviceRow0"));
        QTRY_COMPARE(messages.count(), 2);
        // The failed call ends the pairing, so the row below can be tapped again and its spinner
        // is gone.
        QVERIFY(!state->pairing());
        QVERIFY(ui2.find(QStringLiteral("deviceRow0"))->property("tappable").toBool());
        QVERIFY(!ui2.find(QStringLiteral("deviceRow0"))->property("busy").toBool());
        ui2.screenshot(QStringLiteral("settings_scale_pair_failed"));
    }
};

QTEST_MAIN(TestSettingsDevices)
#include "test_settings_devices.moc"
