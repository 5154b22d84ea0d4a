// SPDX-License-Identifier: GPL-3.0-or-later
#include "BusFixture.h"
#include "SettingsHost.h"
#include "controls/QrCodeItem.h"
#include "settings/AboutWidgetState.h"
#include "settings/CloudSettings.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

// Drives the About page of the settings popup through a UI harness, against one simulated
// connectivity service that the slots share. Each slot builds its own UiHarness, reaches the page
// through openAbout or SettingsHost::open, and then reads QML properties by object name while the
// event loop runs. initTestCase has to set the settings path before a harness exists. Qt Test runs
// the slots in the order they are declared, and the last one stops the simulator, so a new slot
// that needs the service belongs above it.
class TestSettingsAbout : public QObject
{
    Q_OBJECT

    BusFixture bus;
    // Process of the shared simulator: set in initTestCase, and null again once
    // serviceAbsentKeepsVersionLoading has stopped it.
    QProcess *sim = nullptr;
    // Only lends its path: nothing here writes "absent.json" into it, so the settings path names a
    // file that does not exist.
    QTemporaryDir settingsDir;

    // A missing row, a missing property and a null value all come back as an empty string. Polling
    // for "not empty" therefore works while the page is still loading, but a misspelt row name
    // looks like a row that never fills.
    static QString trailing(UiHarness &ui, const char *row)
    {
        QQuickItem *item = ui.find(QLatin1String(row));
        const QVariant text = item ? item->property("trailingText") : QVariant();
        return text.isValid() && !text.isNull() ? text.toString() : QString();
    }

    // Finds each key by its object name, so "123" taps passcodeKey1, passcodeKey2 and
    // passcodeKey3. It does not wait in between, so the keypad must already be accepting keys.
    static void enter(UiHarness &ui, const QString &digits)
    {
        for (QChar d : digits)
            ui.tap(QStringLiteral("passcodeKey") + d);
    }

    // Opens About and waits for the cloud row to take taps.
    AboutWidgetState *openAbout(UiHarness &ui)
    {
        SettingsHost::open(ui, 4);
        QQuickItem *page = ui.find(QStringLiteral("aboutWidget"));
        // Null when the page is missing or its "state" holds another type. A null state skips the
        // wait below and is returned as it is, so callers need one check for every way this can
        // fail.
        auto *state = page ? page->property("state").value<AboutWidgetState *>() : nullptr;
        if (state && !QTest::qWaitFor([&] { return state->cloudReady(); }, 6000))
            return nullptr;
        return state;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // No settings file: the built-in passcode and payload apply.
        qputenv("TAVIK_SHELL_SETTINGS", settingsDir.filePath(QStringLiteral("absent.json")).toLocal8Bit());
        QVERIFY(bus.start());
        // The version text is what the About row has to show later, so it is repeated in the
        // comparisons below.
        sim = bus.startSim(QStringLiteral(R"({"version": "tavik-connectivity 9.9.9"})"));
        QVERIFY(sim);
    }

    void rowsFillInOverThreeSeconds()
    {
        UiHarness ui;
        QElapsedTimer clock;
        // Started before the page opens, so the time measured includes the opening and cannot be
        // shorter than the page's own delays.
        clock.start();
        // Opened directly and not through openAbout, which waits for the cloud row and would miss
        // the loading state checked here.
        SettingsHost::open(ui, 4);
        // A failed check inside a helper returns from the helper only, so the slot has to stop
        // itself.
        if (QTest::currentTestFailed())
            return;
        QQuickItem *page = ui.find(QStringLiteral("aboutWidget"));
        auto *state = page->property("state").value<AboutWidgetState *>();
        QVERIFY(state);
        // Read without waiting: the device id is there from the start, while the service and cloud
        // rows are still busy.
        QCOMPARE(trailing(ui, "aboutDeviceId"), QStringLiteral("d-01"));
        QCOMPARE(ui.find(QStringLiteral("aboutDeviceId"))->property("title").toString(), QStringLiteral("Device Id"));
        QVERIFY(ui.find(QStringLiteral("aboutService"))->property("busy").toBool());
        QVERIFY(ui.find(QStringLiteral("aboutCloud"))->property("busy").toBool());
        ui.screenshot(QStringLiteral("settings_about_loading"));

        // The cloud row ignores taps until its mark shows.
        ui.tap(QStringLiteral("aboutCloud"));
        QVERIFY(!SettingsHost::findObject(ui, QStringLiteral("passcodePage"))->property("visible").toBool());

        // -1 means "not seen yet", and each time is stored once, at the first poll that finds its
        // row filled. Polling can make a time late but not early, so only lower bounds are
        // checked: 950, 1425 and 2850 ms are 95 % of 1000, 1500 and 3000 ms.
        qint64 shellAt = -1, serviceAt = -1, cloudAt = -1;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
            if (shellAt < 0 && !trailing(ui, "aboutShell").isEmpty()) shellAt = clock.elapsed();
            if (serviceAt < 0 && !trailing(ui, "aboutService").isEmpty()) serviceAt = clock.elapsed();
            if (cloudAt < 0 && state->cloudReady()) cloudAt = clock.elapsed();
            return shellAt >= 0 && serviceAt >= 0 && cloudAt >= 0;
        }()), 8000);
        QCOMPARE(trailing(ui, "aboutShell"), QStringLiteral("v0.1.2"));
        QCOMPARE(trailing(ui, "aboutService"), QStringLiteral("tavik-connectivity 9.9.9"));
        // Qt's default (coarse) timers may fire up to 5 % early.
        QVERIFY2(shellAt >= 950 && serviceAt >= 1425 && cloudAt >= 2850,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(shellAt).arg(serviceAt).arg(cloudAt)));
        // Two rows first seen filled in the same poll could get equal times and fail here, so the
        // rows must fill clearly apart.
        QVERIFY(shellAt < serviceAt && serviceAt < cloudAt);
        QTRY_VERIFY(ui.find(QStringLiteral("aboutCloudMark")));
        ui.screenshot(QStringLiteral("settings_about"));
        SettingsHost::closeByOutsideTap(ui);
    }

    void wrongCodeShakesRightCodeShowsQr()
    {
        UiHarness ui;
        AboutWidgetState *state = openAbout(ui);
        QVERIFY(state);
        // Created before the first digit, so its count covers every verdict of this slot.
        QSignalSpy verdicts(state, &AboutWidgetState::verification);
        ui.tap(QStringLiteral("aboutCloud"));
        QObject *passcode = SettingsHost::findObject(ui, QStringLiteral("passcodePage"));
        QTRY_VERIFY(passcode->property("opened").toBool());
        QCOMPARE(ui.find(QStringLiteral("passcodeTitle"))->property("text").toString(), QStringLiteral("Enter App Passcode"));
        enter(ui, QStringLiteral("123"));
        ui.screenshot(QStringLiteral("settings_passcode"));
        enter(ui, QStringLiteral("456"));
        // No wait and no confirm key: the sixth digit itself triggers the check, and the verdict
        // is out by the time the tap returns.
        QCOMPARE(verdicts.count(), 1);
        QCOMPARE(verdicts.at(0).at(0).toBool(), false);
        // A wrong code is cleared at once, before the shake has ended.
        QCOMPARE(passcode->property("code").toString(), QString());
        QTRY_VERIFY(ui.find(QStringLiteral("passcodeDots"))->x() != 0.0); // shaking
        QVERIFY(passcode->property("visible").toBool());
        // The shake passes through 0 on its way: wait for its end, as keys are ignored until then.
        QTRY_VERIFY(!passcode->property("shaking").toBool());
        QCOMPARE(ui.find(QStringLiteral("passcodeDots"))->x(), 0.0);

        enter(ui, QStringLiteral("731852"));
        QCOMPARE(verdicts.count(), 2);
        QCOMPARE(verdicts.at(1).at(0).toBool(), true);
        QObject *dialog = SettingsHost::findObject(ui, QStringLiteral("qrDialog"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTRY_VERIFY(!passcode->property("visible").toBool());
        // The cast gives null for a missing item as well as for one of another type.
        auto *qr = qobject_cast<QrCodeItem *>(ui.find(QStringLiteral("qrCode")));
        QVERIFY(qr);
        QCOMPARE(qr->text(), CloudSettings::defaultPayload());
        // QR versions count from 1, so a positive value shows that the payload was encoded into a
        // symbol.
        QVERIFY(qr->version() > 0);
        QCOMPARE(QSizeF(qr->width(), qr->height()), QSizeF(200, 200));
        QCOMPARE(QSizeF(dialog->property("width").toReal(), dialog->property("height").toReal()), QSizeF(350, 370));
        ui.screenshot(QStringLiteral("settings_qr"));

        ui.tap(QStringLiteral("qrDone"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(!passcode->property("visible").toBool());
        QVERIFY(SettingsHost::findObject(ui, QStringLiteral("settingsPopup"))->property("visible").toBool());

        // Again, closing the dialog by a tap outside it: only the dialog goes.
        ui.tap(QStringLiteral("aboutCloud"));
        QTRY_VERIFY(passcode->property("opened").toBool());
        enter(ui, QStringLiteral("731852"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        UiHarness::tapAt(ui.window(), QPointF(640, 40));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // Closing the dialog must not bring back the passcode page it replaced.
        QVERIFY(!passcode->property("visible").toBool());
        QVERIFY(SettingsHost::findObject(ui, QStringLiteral("settingsPopup"))->property("visible").toBool());
        QVERIFY(ui.find(QStringLiteral("aboutWidget"))->isVisible());
        SettingsHost::closeByOutsideTap(ui);
    }

    void cancelReturnsToAbout()
    {
        UiHarness ui;
        QVERIFY(openAbout(ui));
        ui.tap(QStringLiteral("aboutCloud"));
        QObject *passcode = SettingsHost::findObject(ui, QStringLiteral("passcodePage"));
        QTRY_VERIFY(passcode->property("opened").toBool());
        // Two digits are too few to trigger a check, so the page is left with a half-typed code.
        enter(ui, QStringLiteral("73"));
        ui.tap(QStringLiteral("passcodeCancel"));
        QTRY_VERIFY(!passcode->property("visible").toBool());
        QVERIFY(!SettingsHost::findObject(ui, QStringLiteral("qrDialog"))->property("visible").toBool());
        QVERIFY(SettingsHost::findObject(ui, QStringLiteral("settingsPopup"))->property("visible").toBool());
        // The next try starts from no digits.
        ui.tap(QStringLiteral("aboutCloud"));
        QTRY_VERIFY(passcode->property("opened").toBool());
        QCOMPARE(passcode->property("code").toString(), QString());
        ui.tap(QStringLiteral("passcodeCancel"));
        QTRY_VERIFY(!passcode->property("visible").toBool());
        SettingsHost::closeByOutsideTap(ui);
    }

    // A long service version does not fit beside its title in the settings box: it goes under
    // the title, whole, and covers nothing.
    void longVersionGoesUnderItsTitle()
    {
        const QString version = QStringLiteral("2.14.0-rc3+build.20261215.g1a2b3c4d");
        // The comparison inside returns from the lambda only: a failed call marks the test as
        // failed, but the slot runs on.
        const auto setVersion = [this](const QString &v) {
            const QDBusMessage r = bus.call(QStringLiteral("com.Tavik.Connectivity.Manager"),
                                            QStringLiteral("/com/Tavik/Connectivity/Manager"),
                                            QStringLiteral("com.Tavik.Connectivity.Simulator"),
                                            QStringLiteral("SetVersion"), {v});
            QCOMPARE(r.type(), QDBusMessage::ReplyMessage);
        };
        // Set before the harness exists, so the page does not start out with the short version.
        setVersion(version);
        UiHarness ui;
        AboutWidgetState *state = openAbout(ui);
        QVERIFY(state);
        QTRY_COMPARE(trailing(ui, "aboutService"), version);
        (void)ui.window()->grabWindow();
        QQuickItem *row = ui.find(QStringLiteral("aboutService"));
        QQuickItem *title = row->findChild<QQuickItem *>(QStringLiteral("listItemDataTitle"));
        QQuickItem *value = row->findChild<QQuickItem *>(QStringLiteral("listItemDataTrailingText"));
        QCOMPARE(title->property("text").toString(), QStringLiteral("Tavik Service"));
        QVERIFY(!title->property("truncated").toBool());
        QVERIFY(!value->property("truncated").toBool());
        // Uses the width of the drawn text, not of the item, as a title item wider than its text
        // would otherwise seem to touch the value.
        const QRectF titleBox = title->mapRectToScene(QRectF(0, 0, title->property("contentWidth").toReal(), title->height()));
        const QRectF valueBox = value->mapRectToScene(QRectF(0, 0, value->width(), value->height()));
        // The height is fixed at 120 instead of read from the row, so a value that ends 121 below
        // the row's top fails even if the row has grown with it.
        const QRectF rowBox = row->mapRectToScene(QRectF(0, 0, row->width(), 120));
        QVERIFY(!titleBox.intersects(valueBox));
        QVERIFY(rowBox.contains(valueBox));
        // The short values of the other rows stay beside their titles.
        QQuickItem *shell = ui.find(QStringLiteral("aboutShell"))->findChild<QQuickItem *>(QStringLiteral("listItemDataTrailingText"));
        QVERIFY(!ui.find(QStringLiteral("aboutShell"))->property("trailingBelow").toBool());
        QVERIFY(!shell->property("truncated").toBool());
        ui.screenshot(QStringLiteral("settings_about_long_version"));
        SettingsHost::closeByOutsideTap(ui);
        // The simulator outlives this slot, so its usual version is put back.
        setVersion(QStringLiteral("tavik-connectivity 9.9.9"));
    }

    void serviceAbsentKeepsVersionLoading()
    {
        bus.stopMock(sim, QStringLiteral("com.Tavik.Connectivity.Manager"));
        sim = nullptr;
        UiHarness ui;
        AboutWidgetState *state = openAbout(ui);
        // Passes with the service gone: the cloud row's readiness does not depend on it.
        QVERIFY(state);
        QCOMPARE(trailing(ui, "aboutShell"), QStringLiteral("v0.1.2"));
        QCOMPARE(trailing(ui, "aboutDeviceId"), QStringLiteral("d-01"));
        // openAbout has already waited for the cloud row, which the first slot shows to come after
        // the version. An empty version here therefore means "no answer", not "too early".
        QVERIFY(state->serviceVersion().isEmpty());
        QVERIFY(ui.find(QStringLiteral("aboutService"))->property("busy").toBool());
    }
};

QTEST_MAIN(TestSettingsAbout)
#include "test_settings_about.moc"
