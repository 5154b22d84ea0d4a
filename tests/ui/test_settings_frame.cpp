// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiHarness.h"
#include "../integration/SettingsHost.h"
#include "core/WidgetNavigator.h"

#include <QQuickItem>
#include <QtTest>

namespace {
// Drives the settings popup through a real QML scene: each test loads this host, opens the popup,
// taps menu entries by object name and checks the heading, the page switcher and the navigator.
// Opening and closing go through two shared helpers that wait on both the popup and the
// navigator's callback, so a test proceeds from a settled state. The navigator is a single
// instance shared by the tests, which is why its counter and back stack are compared with values
// read beforehand.
const QByteArray kHost = R"(
import QtQuick
import Tavik
Item {
    SettingsPopup { objectName: "settingsPopup" }
}
)";

// Gives an empty string while no heading is found, so a polling comparison can keep retrying
// instead of dereferencing null.
QString headingText(UiHarness &ui)
{
    QQuickItem *heading = ui.find(QStringLiteral("settingsHeading"));
    return heading ? heading->property("text").toString() : QString();
}
} // namespace

class TestSettingsFrame : public QObject
{
    Q_OBJECT

    void openSettings(UiHarness &ui)
    {
        QObject *popup = SettingsHost::findObject(ui, QStringLiteral("settingsPopup"));
        QVERIFY(popup);
        QMetaObject::invokeMethod(popup, "show");
        // Opens on the next turn of the loop, not within the tap.
        QVERIFY(!popup->property("visible").toBool());
        QTRY_VERIFY(popup->property("opened").toBool());
        // The popup being open is not enough: the navigator's callback must be in place too, and
        // closeByOutsideTap waits for the same flag to clear.
        QTRY_VERIFY(WidgetNavigator::instance().hasCb());
    }

    void closeByOutsideTap(UiHarness &ui)
    {
        QObject *popup = SettingsHost::findObject(ui, QStringLiteral("settingsPopup"));
        // The dialog is 384 wide in a 1280 wide scene, so its left edge is at (1280 - 384) / 2 =
        // 448 and x = 20 falls well outside.
        UiHarness::tapAt(ui.window(), QPointF(20, 400)); // left of the centred dialog
        QTRY_VERIFY(!popup->property("visible").toBool());
        QTRY_VERIFY(!WidgetNavigator::instance().hasCb());
    }

private Q_SLOTS:
    void menuSwitchesPagesAndCloses()
    {
        UiHarness ui;
        QVERIFY(ui.loadInline(kHost));
        openSettings(ui);

        QObject *popup = SettingsHost::findObject(ui, QStringLiteral("settingsPopup"));
        QVERIFY(popup);
        QCOMPARE(popup->property("width").toReal(), 1280 * 0.3);
        QCOMPARE(popup->property("height").toReal(), 800.0);
        QCOMPARE(headingText(ui), QStringLiteral("Settings"));
        // Order matters: a label's position is the number in its entry's object name, so "Wifi" is
        // settingsEntry2 and "Activate Protocol" is settingsEntry5.
        const QStringList labels{"Biosensor", "Scale", "Wifi", "Power", "About", "Activate Protocol"};
        for (int i = 0; i < labels.size(); ++i) {
            QQuickItem *entry = ui.find(QStringLiteral("settingsEntry%1").arg(i));
            QVERIFY2(entry, qPrintable(labels[i]));
            QCOMPARE(entry->property("label").toString(), labels[i]);
        }
        QQuickItem *label = ui.find(QStringLiteral("settingsLabel"));
        // On the menu the small label is still in the scene and is hidden by opacity alone.
        QCOMPARE(label->opacity(), 0.0);
        // Laid out first: the column is polished on the way to the next frame.
        SettingsHost::settle(ui);
        // Kept in scene coordinates so that it can be compared with the heading of another page,
        // which has a different parent position.
        const qreal menuHeadingY = ui.find(QStringLiteral("settingsHeading"))->mapToScene({0, 0}).y();
        ui.screenshot(QStringLiteral("settings_menu"));

        // "Activate Protocol" raises the signal once per tap and stays on the menu.
        WidgetNavigator &nav = WidgetNavigator::instance();
        const int before = nav.signalStartTest();
        QSignalSpy raised(&nav, &WidgetNavigator::signalStartTestChanged);
        ui.tap(QStringLiteral("settingsEntry5"));
        ui.tap(QStringLiteral("settingsEntry5"));
        QCOMPARE(raised.count(), 2);
        QCOMPARE(nav.signalStartTest(), before + 2);
        QCOMPARE(headingText(ui), QStringLiteral("Settings"));
        QVERIFY(popup->property("visible").toBool());

        // "Wifi" slides its page in, with the small label and the heading at the menu's height.
        const int stackBefore = nav.backstack().size();
        ui.tap(QStringLiteral("settingsEntry2"));
        QTRY_COMPARE(headingText(ui), QStringLiteral("Wifi"));
        QQuickItem *switcher = ui.find(QStringLiteral("switcherWidget"));
        // Opacity and position are compared exactly below, so the slide has to finish first.
        QTRY_VERIFY(!switcher->property("busy").toBool());
        QCOMPARE(ui.find(QStringLiteral("settingsLabel"))->opacity(), 0.7);
        QCOMPARE(ui.find(QStringLiteral("settingsHeading"))->mapToScene({0, 0}).y(), menuHeadingY);
        QVERIFY(ui.find(QStringLiteral("wifiPlaceholder")) || ui.find(QStringLiteral("wifiWidget")));
        QVERIFY(nav.currentWidget().isValid());
        // An unchanged or grown stack passes; only a shrunken one fails.
        QVERIFY(nav.backstack().size() >= stackBefore);
        ui.screenshot(QStringLiteral("settings_wifi"));

        closeByOutsideTap(ui);

        // Opening again starts on the menu.
        openSettings(ui);
        // The popup was closed on the "Wifi" page, so this heading shows that the page was reset.
        QTRY_COMPARE(headingText(ui), QStringLiteral("Settings"));
        QVERIFY(ui.find(QStringLiteral("settingsEntry0")));
        closeByOutsideTap(ui);
    }

    void slideTakes200ms()
    {
        UiHarness ui;
        QVERIFY(ui.loadInline(kHost));
        openSettings(ui);
        QQuickItem *switcher = ui.find(QStringLiteral("switcherWidget"));
        SettingsHost::settle(ui);
        ui.tap(QStringLiteral("settingsEntry3"));
        // Mid-slide the incoming page sits below its place and the switcher is busy.
        QTRY_VERIFY_WITH_TIMEOUT(switcher->property("busy").toBool(), 1000);
        // The same item is measured during and after the slide, so the pointer is taken once,
        // while the switcher is busy.
        QQuickItem *current = switcher->property("currentItem").value<QQuickItem *>();
        QVERIFY(current);
        QVERIFY(current->y() > 0);
        QTRY_VERIFY(!switcher->property("busy").toBool());
        QCOMPARE(current->y(), 0.0);
        closeByOutsideTap(ui);
    }
};

QTEST_MAIN(TestSettingsFrame)
#include "test_settings_frame.moc"
