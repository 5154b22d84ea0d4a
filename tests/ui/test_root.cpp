// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiHarness.h"
#include "TestEnv.h"
#include "app/MyTheme.h"

#include <QtTest>

class TestRoot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsHomeInDarkScheme()
    {
        ScopedDataHome home;
        UiHarness ui;
        QQuickWindow *window = ui.loadRoot();
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("Tavik Shell"));
        QTRY_VERIFY(ui.find(QStringLiteral("homeScreen")));
        QCOMPARE(window->color(), QColor::fromRgba(0xFF2F2F2F));
        ui.screenshot(QStringLiteral("root"));

        // Firing the theme twice re-applies it twice; the page stays the same object.
        QQuickItem *homePage = ui.find(QStringLiteral("homeScreen"));
        StdoutCapture out;
        currentTheme().fire();
        currentTheme().fire();
        QCOMPARE(out.text(), QStringLiteral("Theme changed.\nTheme changed.\n"));
        QCOMPARE(ui.find(QStringLiteral("homeScreen")), homePage);
        QCOMPARE(window->color(), QColor::fromRgba(0xFF2F2F2F));
    }
};

QTEST_MAIN(TestRoot)
#include "test_root.moc"
