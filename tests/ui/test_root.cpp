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
    }
};

QTEST_MAIN(TestRoot)
#include "test_root.moc"
