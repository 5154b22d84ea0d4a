// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"
#include "UiHarness.h"
#include "app/Shell.h"
#include "core/Instants.h"
#include "core/Preferences.h"
#include "home/HomeScreenState.h"

#include <QElapsedTimer>
#include <QFontInfo>
#include <QtTest>

#include <nlohmann/json.hpp>

namespace {

void store(const char *key, Preferences::Map value)
{
    Preferences::instance().write(key, std::move(value));
}

QString text(UiHarness &ui, const char *name)
{
    QQuickItem *item = ui.find(QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
}

bool shown(UiHarness &ui, const char *name)
{
    QQuickItem *item = ui.find(QString::fromLatin1(name));
    return item && item->isVisible();
}

// The opacity of an item at each change, with when it changed (ms).
struct Sample {
    qint64 at;
    qreal opacity;
};

// A full sweep of the pulse in `samples`: from dark (at most 0.05) to bright (at least 0.95)
// when rising, or the other way; ms between the last sample at the start and the first at the
// end, or -1 when there is none.
qint64 sweep(const QList<Sample> &samples, bool rising)
{
    auto atStart = [rising](qreal o) { return rising ? o <= 0.05 : o >= 0.95; };
    auto atEnd = [rising](qreal o) { return rising ? o >= 0.95 : o <= 0.05; };
    for (qsizetype i = 0; i < samples.size(); ++i) {
        if (!atStart(samples[i].opacity))
            continue;
        qsizetype j = i + 1;
        while (j < samples.size() && atStart(samples[j].opacity))
            i = j++;
        for (; j < samples.size(); ++j) {
            const qreal step = samples[j].opacity - samples[j - 1].opacity;
            if (rising ? step < 0 : step > 0)
                break;
            if (atEnd(samples[j].opacity))
                return samples[j].at - samples[i].at;
        }
        i = j - 1;
    }
    return -1;
}

} // namespace

// The home screen's looks and taps, offscreen at 1280 × 800.
class TestHomeScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Shell::loadFonts(); }

    void tilesOffAndInactive()
    {
        ScopedDataHome home;
        UiHarness ui;
        QQuickItem *page = ui.loadType(QStringLiteral("HomeScreen"));
        QVERIFY(page);
        HomeScreenState *state = stateOf(page);
        QTRY_VERIFY(!text(ui, "timeText").isEmpty());
        QTRY_COMPARE(text(ui, "timeText"), HomeScreenState::formatDateTime(QDateTime::currentMSecsSinceEpoch()));
        const QFont clockFont = ui.find(QStringLiteral("timeText"))->property("font").value<QFont>();
        QCOMPARE(QFontInfo(clockFont).family(), QStringLiteral("Azeret Mono"));
        QCOMPARE(text(ui, "protocolStatus"), QStringLiteral("Inactive"));
        QVERIFY(!shown(ui, "protocolCountdown"));
        for (int i = 1; i <= 10; ++i)
            QVERIFY(!ui.find(QStringLiteral("tile%1").arg(i))->property("isActive").toBool());
        QCOMPARE(ui.find(QStringLiteral("tile1"))->property("label").toString(), QStringLiteral("Survey"));
        QCOMPARE(ui.find(QStringLiteral("tile5"))->property("label").toString(), QStringLiteral("Approach Device"));
        QCOMPARE(ui.find(QStringLiteral("tile6"))->property("label").toString(), QStringLiteral(" "));
        ui.screenshot(QStringLiteral("home_tiles_off"));

        // Taps on off tiles do nothing.
        QSignalSpy prompts(state, &HomeScreenState::showStepOnScale);
        ui.tap(QStringLiteral("tile2"));
        QCOMPARE(prompts.size(), 0);
        QVERIFY(!shown(ui, "betterAlertDialogContinue"));
    }

    // Tiles on, the protocol pending; the weigh-in prompt and the offer.
    void tilesOnAndPending()
    {
        ScopedDataHome home;
        const qint64 past = instantAfterSeconds(-5);
        store("survey_at", past);
        store("crucial_symptoms_at", past);
        store("measure_weight_at", past);
        store("protocol_till", 0);
        UiHarness ui;
        QQuickItem *page = ui.loadType(QStringLiteral("HomeScreen"));
        HomeScreenState *state = stateOf(page);
        QTRY_VERIFY(state->surveyActive() && state->followUpActive() && state->weighInActive());
        QTRY_COMPARE(text(ui, "protocolStatus"), QStringLiteral("Tap to start"));
        QVERIFY(ui.find(QStringLiteral("tile3"))->property("isActive").toBool());
        QVERIFY(!ui.find(QStringLiteral("tile4"))->property("isActive").toBool());
        QTRY_VERIFY(page->property("pulse").toReal() > 0.7); // caught bright in its pulse
        ui.screenshot(QStringLiteral("home_tiles_on_protocol_pending"));

        // "Weigh In": the prompt; "Continue" takes the tile out of service and closes it.
        ui.tap(QStringLiteral("tile2"));
        QTRY_VERIFY(shown(ui, "betterAlertDialogContinue"));
        QCOMPARE(text(ui, "betterAlertDialogTitle"), QStringLiteral("Step on Scale"));
        ui.screenshot(QStringLiteral("home_step_on_scale"));
        ui.tap(QStringLiteral("betterAlertDialogContinue"));
        QTRY_VERIFY(!shown(ui, "betterAlertDialogContinue"));
        QVERIFY(!state->weighInActive());

        // The offer: a tap outside closes it and stores nothing.
        ui.tap(QStringLiteral("protocolArea"));
        QTRY_VERIFY(shown(ui, "wtachDialogStart"));
        ui.screenshot(QStringLiteral("home_protocol_offer"));
        UiHarness::tapAt(ui.window(), QPointF(20, 780));
        QTRY_VERIFY(!shown(ui, "wtachDialogStart"));
        QVERIFY(state->protocolPending());

        // "Start": Active with a countdown from 3m.
        ui.tap(QStringLiteral("protocolArea"));
        QTRY_VERIFY(shown(ui, "wtachDialogStart"));
        ui.tap(QStringLiteral("wtachDialogStart"));
        QTRY_VERIFY(!shown(ui, "wtachDialogStart"));
        QTRY_COMPARE(text(ui, "protocolStatus"), QStringLiteral("Active"));
        QVERIFY(shown(ui, "protocolCountdown"));
        QCOMPARE(text(ui, "protocolCountdownText"), QStringLiteral("3m"));
        ui.screenshot(QStringLiteral("home_protocol_active"));

        ui.tap(QStringLiteral("protocolArea"));
        QTRY_VERIFY(shown(ui, "betterAlertDialogContinue"));
        QCOMPARE(text(ui, "betterAlertDialogTitle"), QStringLiteral("Protocol Monitoring \nRunning"));
        ui.screenshot(QStringLiteral("home_protocol_running_dialog"));
    }

    // What is lit pulses: opacity from 0 to 1 in a second and back in the next; the steps never
    // run ahead of that rhythm. Once nothing is lit it rests at 1 and no frame is drawn.
    void pulseRunsAndStops_data()
    {
        QTest::addColumn<QString>("pulsing");
        QTest::newRow("lit tile") << QStringLiteral("tile2");
        QTest::newRow("Tap to start") << QStringLiteral("protocolStatus");
    }
    void pulseRunsAndStops()
    {
        QFETCH(QString, pulsing);
        const bool tile = pulsing == QLatin1String("tile2");
        ScopedDataHome home;
        if (tile)
            store("measure_weight_at", instantAfterSeconds(-5));
        else
            store("protocol_till", 0);
        UiHarness ui;
        QQuickItem *page = ui.loadType(QStringLiteral("HomeScreen"));
        HomeScreenState *state = stateOf(page);
        QTRY_VERIFY(state->pulsing());
        QQuickItem *item = ui.find(pulsing);
        QVERIFY(item);

        QElapsedTimer clock;
        clock.start();
        QList<Sample> samples;
        QObject::connect(item, &QQuickItem::opacityChanged, item,
                         [&] { samples.append({clock.elapsed(), item->opacity()}); });
        QTRY_VERIFY_WITH_TIMEOUT(sweep(samples, true) >= 0 && sweep(samples, false) >= 0, 8000);
        // 0.05 to 0.95 is 0.9 s; each end may sit up to half a step (1/24 s at 12 a second) off.
        for (bool rising : {true, false}) {
            const qint64 ms = sweep(samples, rising);
            QVERIFY2(ms >= 850, qPrintable(QStringLiteral("%1 ms").arg(ms)));
            QVERIFY2(ms <= 1500, qPrintable(QStringLiteral("%1 ms").arg(ms)));
        }
        for (qsizetype i = 1; i < samples.size(); ++i) {
            const qreal moved = qAbs(samples[i].opacity - samples[i - 1].opacity);
            const qreal allowed = (samples[i].at - samples[i - 1].at) / 1000.0 + 0.1;
            QVERIFY2(moved <= allowed, qPrintable(QStringLiteral("%1 in %2 ms").arg(moved).arg(samples[i].at - samples[i - 1].at)));
        }
        QTRY_VERIFY(qAbs(item->opacity() - 0.5) <= 0.1); // caught half way
        ui.screenshot(tile ? QStringLiteral("home_pulse_tile") : QStringLiteral("home_pulse_protocol"));

        // Nothing lit any more: the weigh-in is put off, or the monitoring period starts.
        if (tile) {
            state->continueWeigh();
        } else {
            state->startProtocolFromOffer();
            QTRY_VERIFY(state->protocolRunning());
        }
        QTRY_VERIFY(!state->pulsing());
        QTRY_COMPARE(item->opacity(), 1.0);
        QCOMPARE(page->property("pulse").toReal(), 1.0);
        if (tile) {
            // The tile lights again 7 s later; until then the page stands still.
            QSignalSpy frames(ui.window(), &QQuickWindow::frameSwapped);
            QTRY_VERIFY_WITH_TIMEOUT(!frames.wait(1000), 5000);
        }
    }

    // The weighing dialog's looks, fed by hand; a tap outside closes it.
    void weighingDialogLooks()
    {
        UiHarness ui;
        QQuickItem *host = ui.loadInline(R"(
            import QtQuick
            import Tavik
            Item {
                property alias dialog: dialog
                MeasuringWeightDialog { id: dialog; listening: false; screenWidth: 1280; screenHeight: 800 }
            })");
        QVERIFY(host);
        QObject *dialog = host->property("dialog").value<QObject *>();
        QObject *weigh = dialog->property("weighState").value<QObject *>();
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(shown(ui, "weighWhoops"));
        QCOMPARE(text(ui, "weighWhoops"), QStringLiteral("Whoops"));
        ui.screenshot(QStringLiteral("weigh_whoops"));

        struct Look {
            double weight;
            quint32 unit, contact;
            bool progressing, complete;
            const char *heading, *name;
        };
        for (const Look &look : {Look{80.456, 0, 0, true, false, "Measuring", "weigh_measuring"},
                                 Look{80.456, 1, 65533, true, false, "Invalid Contact", "weigh_invalid_contact"},
                                 Look{80, 2, 0, true, true, "Reading Complete", "weigh_complete"}}) {
            QMetaObject::invokeMethod(weigh, "showValues", Q_ARG(double, look.weight), Q_ARG(quint32, look.unit),
                                      Q_ARG(quint32, look.contact), Q_ARG(bool, look.progressing),
                                      Q_ARG(bool, look.complete));
            QTRY_COMPARE(text(ui, "weighHeading"), QString::fromLatin1(look.heading));
            ui.screenshot(QString::fromLatin1(look.name));
        }
        QCOMPARE(text(ui, "weighWeight"), QStringLiteral("80.00"));
        QCOMPARE(text(ui, "weighUnit"), QStringLiteral("??"));

        UiHarness::tapAt(ui.window(), QPointF(10, 10));
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

private:
    static HomeScreenState *stateOf(QQuickItem *page)
    {
        return qobject_cast<HomeScreenState *>(page->property("homeState").value<QObject *>());
    }
};

QTEST_MAIN(TestHomeScreen)
#include "test_home_screen.moc"
