// SPDX-License-Identifier: GPL-3.0-or-later
#include "home/MeasuringWeightState.h"
#include "home/StatusBarState.h"

#include <QSignalSpy>
#include <QtTest>

// Checks the status bar's look-up tables and its rule for opening the weighing dialog, then the
// state behind that dialog. The look-up tests call static functions on plain numbers or modes and
// need no setup. The others build a fresh state object, feed it health or scale values in a set
// order and read its properties or count its signals. The dot test depends on real time, so its
// waits are tied to the one-second step.
class TestStatusWeighState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wifiTable_data()
    {
        QTest::addColumn<quint32>("nm");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<StatusState>("look");
        const QString wifi = QStringLiteral("\ue63e");
        const QString noInternet = QStringLiteral("\uf064");
        QTest::newRow("70") << 70u << "connectedGlobal" << wifi << StatusState::Good;
        QTest::newRow("60") << 60u << "connectedSite" << noInternet << StatusState::Warning;
        QTest::newRow("50") << 50u << "connectedLocal" << noInternet << StatusState::Warning;
        QTest::newRow("40") << 40u << "connecting" << wifi << StatusState::Error;
        QTest::newRow("30") << 30u << "disconnecting" << wifi << StatusState::Error;
        QTest::newRow("20") << 20u << "disconnected" << wifi << StatusState::Empty;
        QTest::newRow("10") << 10u << "asleep" << noInternet << StatusState::Warning;
        QTest::newRow("0") << 0u << "unknown" << wifi << StatusState::Error;
        // A number between two listed ones is not rounded to a neighbour: 45 gets the same name,
        // icon and look as 0.
        QTest::newRow("45") << 45u << "unknown" << wifi << StatusState::Error;
    }
    void wifiTable()
    {
        QFETCH(quint32, nm);
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QFETCH(StatusState, look);
        QCOMPARE(StatusBarState::networkStateName(nm), name);
        QCOMPARE(StatusBarState::wifiConnectivityIcon(nm).icon, icon);
        QCOMPARE(StatusBarState::wifiConnectivityIcon(nm).state, look);
    }

    // One weighing dialog at a time; a redraw while the scale still transmits opens the next.
    void weighingDialogRule()
    {
        StatusBarState bar;
        QSignalSpy opens(&bar, &StatusBarState::openMeasuringDialog);
        QCOMPARE(bar.scaleStatus(), StatusState::Warning);
        QCOMPARE(bar.watchStatus(), StatusState::Warning);

        // The spy count is checked after each stage, because the rule depends on what came before:
        // idle opens nothing, and the first transmitting report brings the count to 1.
        bar.showScaleHealth(scaleStatus::idle);
        QCOMPARE(opens.size(), 0);
        bar.showScaleHealth(scaleStatus::transmitting);
        QCOMPARE(bar.scaleStatus(), StatusState::Good);
        QCOMPARE(opens.size(), 1);
        bar.showScaleHealth(scaleStatus::transmitting);
        // Both calls are redraws while the scale transmits, yet the count stays at 1 because the
        // first dialog has not been reported closed. Transmitting also reads differently for the
        // two devices: Good for the scale, Warning for the watch.
        bar.showBiosensorHealth(biosensorStatus::transmitting);
        QCOMPARE(opens.size(), 1);
        QCOMPARE(bar.watchStatus(), StatusState::Warning);

        bar.measuringDialogClosed();
        QCOMPARE(opens.size(), 1); // closing itself redraws nothing
        // This report is about the biosensor, but the scale's last known status is still
        // transmitting and no dialog is open, so the redraw opens the second one.
        bar.showBiosensorHealth(biosensorStatus::connected);
        QCOMPARE(opens.size(), 2);
        QCOMPARE(bar.watchStatus(), StatusState::Good);

        bar.measuringDialogClosed();
        // Taking the scale out of transmitting first is what keeps the count at 2: the biosensor
        // report that follows redraws with no dialog open, and nothing is left to open one for.
        bar.showScaleHealth(scaleStatus::unpaired);
        QCOMPARE(bar.scaleStatus(), StatusState::Error);
        bar.showBiosensorHealth(biosensorStatus::deviceLost);
        QCOMPARE(bar.watchStatus(), StatusState::Error);
        QCOMPARE(opens.size(), 2);
    }

    void readings_data()
    {
        QTest::addColumn<double>("weight");
        QTest::addColumn<quint32>("unit");
        QTest::addColumn<quint32>("contact");
        QTest::addColumn<bool>("progressing");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("weightText");
        QTest::addColumn<QString>("unitLabel");
        QTest::addColumn<bool>("picture"); // the contact picture instead of the weight
        QTest::newRow("not progressing, complete") << 80.0 << 1u << 0u << false << true << "Measuring" << "80.00" << "Kg" << false;
        // The text has two decimals and is rounded, not cut: 80.456 becomes 80.46. Unit 0 gives
        // Lbs and unit 1 gives Kg.
        QTest::newRow("progressing") << 80.456 << 0u << 0u << true << false << "Measuring" << "80.46" << "Lbs" << false;
        QTest::newRow("invalid contact") << 12.0 << 1u << 65533u << true << false << "Invalid Contact" << "12.00" << "Kg" << true;
        QTest::newRow("complete wins over contact") << 70.004 << 2u << 65533u << true << true << "Reading Complete" << "70.00" << "??" << false;
        // The contact value counts only while progressing; the same 65533 that gives "Invalid
        // Contact" two rows up leaves the heading at "Measuring" here.
        QTest::newRow("contact without progress") << 70.0 << 1u << 65533u << false << false << "Measuring" << "70.00" << "Kg" << false;
    }
    void readings()
    {
        QFETCH(double, weight);
        QFETCH(quint32, unit);
        QFETCH(quint32, contact);
        QFETCH(bool, progressing);
        QFETCH(bool, complete);
        QFETCH(QString, heading);
        QFETCH(QString, weightText);
        QFETCH(QString, unitLabel);
        QFETCH(bool, picture);
        MeasuringWeightState dialog;
        QVERIFY(!dialog.hasReading()); // "Whoops"
        dialog.showValues(weight, unit, contact, progressing, complete);
        QVERIFY(dialog.hasReading());
        QCOMPARE(dialog.heading(), heading);
        QCOMPARE(dialog.weightText(), weightText);
        QCOMPARE(dialog.unitLabel(), unitLabel);
        // The expected colour comes from the table for the dialog's own mode, so this checks that
        // the two agree; the colour values themselves are pinned in looks().
        QCOMPARE(dialog.modeColor(), MeasuringWeightState::lookOf(dialog.mode()).color);
        QCOMPARE(dialog.showsContactPicture(), picture);
        // An error takes back a reading that was already shown, so hasReading() must return to
        // false and not merely start that way.
        dialog.showError();
        QVERIFY(!dialog.hasReading());
    }

    void looks()
    {
        using M = weightDialogMode;
        QCOMPARE(MeasuringWeightState::lookOf(M::Measuring).color, QColor::fromRgba(0xFFFF8A00));
        QCOMPARE(MeasuringWeightState::lookOf(M::Measuring).text, QStringLiteral("Continue standing on the scale"));
        QCOMPARE(MeasuringWeightState::lookOf(M::InvalidContact).color, QColor::fromRgba(0xFFFF0000));
        QCOMPARE(MeasuringWeightState::lookOf(M::InvalidContact).text,
                 QStringLiteral("Place both feet directly on the electrodes"));
        QCOMPARE(MeasuringWeightState::lookOf(M::Complete).color, QColor::fromRgba(0xFF6BD301));
        QCOMPARE(MeasuringWeightState::lookOf(M::Complete).text, QString());
    }

    // Dots fill once a second while progressing, stop at four; completion colours all five.
    void progressDots()
    {
        MeasuringWeightState dialog;
        QSignalSpy steps(&dialog, &MeasuringWeightState::progressCountChanged);
        dialog.showValues(50, 1, 0, false, false);
        // The wait is longer than the one-second step, so a dot timer running without progress
        // would be caught here.
        QVERIFY(!steps.wait(1500)); // not progressing: nothing fills
        dialog.showValues(50, 1, 0, true, false);
        // Polling catches the count while it stands at 3, about three seconds in, and the limit
        // leaves slack of one and a half seconds. The next line then needs one more step within
        // 1.5 s.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.progressCount(), 3, 4500);
        QTRY_COMPARE_WITH_TIMEOUT(dialog.progressCount(), 4, 1500);
        // With four dots filled and progress still reported, another wait longer than a step must
        // stay silent; the fifth dot is left for completion.
        QVERIFY(!steps.wait(1500));
        QCOMPARE(dialog.progressCount(), 4);
        dialog.showValues(50, 1, 0, true, true);
        QCOMPARE(dialog.progressCount(), 5);
    }
};

QTEST_GUILESS_MAIN(TestStatusWeighState)
#include "test_status_weigh_state.moc"
