// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiHarness.h"
#include "TestEnv.h"
#include "app/MyTheme.h"
#include "app/Shell.h"

#include <QQmlComponent>
#include <QtTest>

#include <memory>

// Loads the application's root window offscreen and checks what it holds at two moments. One test
// lets loading settle, then compares colour, title and page identity across theme changes; the
// other calls into the root object straight after creating it, with no event loop turn in between.
class TestRoot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsHomeInDarkScheme()
    {
        // Declared before the harness, so it is destroyed after it.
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
        // Capturing starts only now, so output from loading cannot upset the exact comparison
        // below.
        StdoutCapture out;
        currentTheme().fire();
        currentTheme().fire();
        QCOMPARE(out.text(), QStringLiteral("Theme changed.\nTheme changed.\n"));
        QCOMPARE(ui.find(QStringLiteral("homeScreen")), homePage);
        QCOMPARE(window->color(), QColor::fromRgba(0xFF2F2F2F));
    }

    // The first frame has no page stack yet; a page opened before it is made still goes on a
    // stack above the home screen.
    void opensAPageBeforeThePageStackIsMade()
    {
        ScopedDataHome home;
        UiHarness ui;
        QQmlComponent rootComponent(&ui.engine(), Shell::rootUrl());
        // Destroyed before the engine inside `ui`, which its QML objects need while they live.
        std::unique_ptr<QObject> root(rootComponent.create());
        QVERIFY2(root, qPrintable(rootComponent.errorString()));
        // The precondition of this test: with a frame already there, the early path would go
        // untried.
        QVERIFY(!root->property("frame").value<QObject *>());

        QQmlComponent page(&ui.engine());
        page.setData("import QtQuick\nRectangle { objectName: \"earlyPage\" }", QUrl(QStringLiteral("qrc:/tests/page.qml")));
        QVariant pushed;
        // An untyped QML function takes and returns QVariant, so each argument is wrapped;
        // otherwise the call finds no match and returns false.
        QVERIFY(QMetaObject::invokeMethod(root.get(), "navigateToNextScreen", Q_RETURN_ARG(QVariant, pushed),
                                          Q_ARG(QVariant, QVariant::fromValue(&page)), Q_ARG(QVariant, QVariant())));
        const auto stacks = root->findChildren<QQuickItem *>(QStringLiteral("pageStack"));
        QCOMPARE(stacks.size(), 1);
        QQuickItem *stack = stacks.constFirst();
        // Home at the bottom plus the early page makes 2.
        QCOMPARE(stack->property("depth").toInt(), 2);
        QCOMPARE(root->findChild<QQuickItem *>(QStringLiteral("homeScreen"))->parentItem(), stack);
    }
};

QTEST_MAIN(TestRoot)
#include "test_root.moc"
