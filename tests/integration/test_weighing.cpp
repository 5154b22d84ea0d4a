// SPDX-License-Identifier: GPL-3.0-or-later
#include "BusFixture.h"
#include "UiHarness.h"
#include "home/StatusBarState.h"

#include <QElapsedTimer>
#include <QtTest>

// A weighing played by the simulated connectivity service, followed by the status bar's dialog.
class TestWeighing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_bus.start());
        QVERIFY(m_bus.startSim(QStringLiteral(R"({"scale_paired": true, "period": 1.0})")));
    }

    void weighingEndToEnd()
    {
        UiHarness ui;
        QQuickItem *barItem = ui.loadType(QStringLiteral("StatusBar"));
        QVERIFY(barItem);
        auto *bar = qobject_cast<StatusBarState *>(barItem->property("statusBarState").value<QObject *>());
        QVERIFY(bar);
        // The spy is in place before the weighing starts, so the first opening cannot be missed.
        QSignalSpy opens(bar, &StatusBarState::openMeasuringDialog);
        QTRY_COMPARE_WITH_TIMEOUT(bar->scaleStatus(), StatusState::Good, 5000); // subscribed, idle
        QTRY_COMPARE_WITH_TIMEOUT(bar->watchStatus(), StatusState::Good, 5000);

        // Unit 1 is shown as Kg, and 0, used further down, as Lbs.
        startWeighing(78.4, 1);
        QTRY_COMPARE(opens.size(), 1);
        // "Whoops" until the first reading arrives.
        QTRY_VERIFY(ui.find(QStringLiteral("weighHeading")) && ui.find(QStringLiteral("weighHeading"))->isVisible());
        QVERIFY(!ui.find(QStringLiteral("weighWhoops"))->isVisible());
        QCOMPARE(text(ui, "weighHeading"), QStringLiteral("Measuring"));
        // The simulated run passes through this phase before the reading completes, so the checks
        // on it have to come before the next wait.
        QTRY_COMPARE_WITH_TIMEOUT(text(ui, "weighHeading"), QStringLiteral("Invalid Contact"), 8000);
        QCOMPARE(text(ui, "weighText"), QStringLiteral("Place both feet directly on the electrodes"));
        QQuickItem *picture = ui.find(QStringLiteral("weighContactPicture"));
        QVERIFY(picture->isVisible());
        // Decoded at the size it is shown (the file is 480 x 480: held in memory at full size,
        // and converted on two pool threads that then lingered).
        QCOMPARE(picture->property("implicitWidth").toReal(), picture->height());
        QVERIFY(!ui.find(QStringLiteral("weighWeight"))->isVisible());
        ui.screenshot(QStringLiteral("weighing_invalid_contact_live"));

        QTRY_COMPARE_WITH_TIMEOUT(text(ui, "weighHeading"), QStringLiteral("Reading Complete"), 8000);
        QElapsedTimer sinceComplete;
        // Starts when the poll notices the heading, a little after the dialog's own 20 s began; so
        // the lower bound below is 19000 and not 20000.
        sinceComplete.start();
        QCOMPARE(text(ui, "weighWeight"), QStringLiteral("78.40"));
        QCOMPARE(text(ui, "weighUnit"), QStringLiteral("Kg"));
        QCOMPARE(ui.find(QStringLiteral("loadingDot4"))->property("color").value<QColor>(), QColor(0x6B, 0xD3, 0x01));
        ui.screenshot(QStringLiteral("weighing_complete_live"));
        // The service repeated "transmitting" while the reading ran: still one dialog.
        QCOMPARE(opens.size(), 1);

        // Nothing taps the dialog here: it has to close by itself, within its 20 s plus 5 s of
        // slack.
        QTRY_VERIFY_WITH_TIMEOUT(!bar->measuringDialogOpen(), 25000);
        QVERIFY(sinceComplete.elapsed() >= 19000);
        QTRY_VERIFY(!ui.find(QStringLiteral("weighHeading")));

        startWeighing(80, 0);
        // The count reaches 2 only if the bar lets a new dialog open after the first has closed.
        QTRY_COMPARE(opens.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(text(ui, "weighUnit"), QStringLiteral("Lbs"), 5000);
    }

private:
    static QString text(UiHarness &ui, const char *name)
    {
        // An item not found gives an empty string, so the polling checks can run before the dialog
        // exists.
        QQuickItem *item = ui.find(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    }
    void startWeighing(double weight, quint32 unit)
    {
        // The list's element types set the D-Bus signature: a double and an unsigned 32-bit
        // integer. The call with 80 still sends a double, because the parameter converts it.
        const QDBusMessage reply = m_bus.call(QStringLiteral("com.Tavik.Connectivity.Manager"),
                                              QStringLiteral("/com/Tavik/Connectivity/Manager"),
                                              QStringLiteral("com.Tavik.Connectivity.Simulator"),
                                              QStringLiteral("StartWeighing"), {weight, unit});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    }

    BusFixture m_bus;
};

QTEST_MAIN(TestWeighing)
#include "test_weighing.moc"
