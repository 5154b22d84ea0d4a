// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/WidgetNavigator.h"
#include "settings/SettingsMenuState.h"

#include <QtTest>

// The settings menu's entries and where each one leads.
class TestSettingsMenu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Rows run in menu order, since the index column also picks the list position and the value
    // passed to select. The heading that a page receives is checked against the label, so label
    // does double duty here.
    void entries_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("page"); // empty: starts the test activation
        QTest::newRow("Biosensor") << 0 << "\ue334" << "Biosensor" << "biosensor";
        QTest::newRow("Scale") << 1 << "\uf039" << "Scale" << "scale";
        QTest::newRow("Wifi") << 2 << "\ue63e" << "Wifi" << "wifi";
        QTest::newRow("Power") << 3 << "\ue8ac" << "Power" << "power";
        QTest::newRow("About") << 4 << "\ue88f" << "About" << "about";
        QTest::newRow("Activate Protocol") << 5 << "\ue423" << "Activate Protocol" << "";
    }
    // The count of start signals tells the two kinds of entry apart: a page entry must leave it
    // alone and change the current widget, while the entry with an empty page raises it by one and
    // leaves the widget as it was.
    void entries()
    {
        QFETCH(int, index);
        QFETCH(QString, icon);
        QFETCH(QString, label);
        QFETCH(QString, page);
        const QVariantList entries = SettingsMenuState::entries();
        QCOMPARE(entries.size(), 6);
        QCOMPARE(entries.at(index).toMap().value("icon").toString(), icon);
        QCOMPARE(entries.at(index).toMap().value("label").toString(), label);

        // The navigator is one instance shared by the rows and by the other test, so its count and
        // current widget carry over. Values are therefore taken before select and compared
        // relative to that, not to fixed numbers.
        WidgetNavigator &nav = WidgetNavigator::instance();
        const int tests = nav.signalStartTest();
        const QVariant before = nav.currentWidget();
        SettingsMenuState menu;
        menu.select(index);
        if (page.isEmpty()) {
            QCOMPARE(nav.signalStartTest(), tests + 1);
            QCOMPARE(nav.currentWidget(), before);
        } else {
            QCOMPARE(nav.signalStartTest(), tests);
            const QVariantMap target = nav.currentWidget().toMap();
            QCOMPARE(target.value("page").toString(), page);
            QCOMPARE(target.value("heading").toString(), label);
        }
    }

    void outOfRangeDoesNothing()
    {
        WidgetNavigator &nav = WidgetNavigator::instance();
        const int tests = nav.signalStartTest();
        const int depth = int(nav.backstack().size());
        SettingsMenuState menu;
        // These are the two nearest indexes outside the list: -1 lies before the first entry and 6
        // just after the last, as the six entries are numbered 0 to 5.
        menu.select(-1);
        menu.select(6);
        QCOMPARE(nav.signalStartTest(), tests);
        QCOMPARE(int(nav.backstack().size()), depth);
    }
};

QTEST_GUILESS_MAIN(TestSettingsMenu)
#include "test_settings_menu.moc"
