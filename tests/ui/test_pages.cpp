// SPDX-License-Identifier: GPL-3.0-or-later
// The parts the first frame does not show are documents of their own (Pages), loaded by URL:
// every one of them must compile here, in CI, and one that cannot be made costs its part alone.
#include "UiHarness.h"
#include "TestEnv.h"
#include "app/Pages.h"
#include "core/WidgetNavigator.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QTemporaryDir>
#include <QtTest>

namespace {

Pages *pagesOf(QQmlEngine &engine)
{
    // The module's types are registered at its first import.
    QQmlComponent importer(&engine);
    importer.setData("import QtQml\nimport Tavik\nQtObject {}\n", QUrl(QStringLiteral("qrc:/tests/importer.qml")));
    return engine.singletonInstance<Pages *>(qmlTypeId("Tavik", 1, 0, "Pages"));
}

QString headingText(UiHarness &ui)
{
    QQuickItem *heading = ui.find(QStringLiteral("settingsHeading"));
    return heading ? heading->property("text").toString() : QString();
}

bool isShown(UiHarness &ui, const QString &name)
{
    QQuickItem *item = ui.find(name);
    return item && item->isVisible();
}

QQuickWindow *rootWindow;

// A dialog is a popup, no item: found as an object.
QObject *dialog(const QString &name)
{
    return rootWindow->findChild<QObject *>(name);
}

bool isOpen(const QString &name)
{
    QObject *popup = dialog(name);
    return popup && popup->property("opened").toBool();
}

// An import path on which Qt Virtual Keyboard's QML module is there but cannot load, as after
// an upgrade that removed its plugin.
bool writeBrokenKeyboard(const QString &root)
{
    const QString module = root + QStringLiteral("/QtQuick/VirtualKeyboard");
    QFile qmldir(module + QStringLiteral("/qmldir"));
    return QDir().mkpath(module) && qmldir.open(QIODevice::WriteOnly)
        && qmldir.write("module QtQuick.VirtualKeyboard\nplugin tavikmissingkeyboardplugin\n") > 0;
}

} // namespace

class TestPages : public QObject
{
    Q_OBJECT

    void openSettings(UiHarness &ui)
    {
        ui.tap(QStringLiteral("settingsButton"));
        QTRY_VERIFY(isOpen(QStringLiteral("settingsPopup")));
        QTRY_VERIFY(isShown(ui, QStringLiteral("settingsEntry0")));
        QCOMPARE(headingText(ui), QStringLiteral("Settings"));
    }

    void closeSettings()
    {
        QObject *popup = dialog(QStringLiteral("settingsPopup"));
        UiHarness::tapAt(rootWindow, QPointF(20, 400)); // left of the centred dialog
        QTRY_VERIFY(!popup->property("visible").toBool());
        QTRY_VERIFY(!WidgetNavigator::instance().hasCb());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // No system bus: pages that call services find them absent.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tavik-test-bus");
    }

    // Loaded by URL, a moved or broken page would otherwise only show on the device.
    void everyPartCompiles()
    {
        UiHarness ui;
        Pages *pages = pagesOf(ui.engine());
        QVERIFY(pages);
        StdoutCapture out;
        for (Pages::Page page : Pages::all()) {
            const QString name = QString::fromLatin1(QMetaEnum::fromType<Pages::Page>().valueToKey(page));
            QVERIFY2(pages->component(page), qPrintable(name + QStringLiteral(": ") + out.text()));
            QVERIFY2(!Pages::unavailableText(page).isEmpty() || page == Pages::MessageBar, qPrintable(name));
        }
        QTRY_VERIFY(pages->isReady());
        QCOMPARE(out.text(), QString());
    }

    // A tap can come while the parts still compile behind the first frame: asked for then, a
    // part is finished on the spot, and still compiled once.
    void askedForWhileCompiling()
    {
        UiHarness ui;
        Pages *pages = pagesOf(ui.engine());
        QVERIFY(ui.loadInline("import QtQuick\nRectangle { color: \"black\" }\n"));
        StdoutCapture out;
        pages->prepareAfterFirstFrame(ui.window());
        QTRY_VERIFY(!pages->findChildren<QQmlComponent *>().isEmpty());
        for (Pages::Page page : Pages::all())
            QVERIFY(pages->component(page));
        QTRY_VERIFY(pages->isReady());
        QSet<QUrl> documents;
        for (Pages::Page page : Pages::all()) {
            QCOMPARE(pages->component(page)->status(), QQmlComponent::Ready);
            documents << Pages::urlOf(page);
        }
        QTRY_COMPARE(pages->findChildren<QQmlComponent *>().size(), documents.size());
        QCOMPARE(out.text(), QString());
    }

    // Qt Virtual Keyboard's QML module cannot load: the Wi-Fi page, whose password sheet uses
    // it, is lost, and with it nothing else.
    void aBrokenKeyboardCostsTheWifiPageAlone()
    {
        ScopedDataHome home;
        QTemporaryDir imports;
        QVERIFY(writeBrokenKeyboard(imports.path()));
        UiHarness ui;
        ui.engine().addImportPath(imports.path()); // first on the path
        StdoutCapture out;
        rootWindow = ui.loadRoot();
        QVERIFY(rootWindow);
        Pages *pages = pagesOf(ui.engine());
        QTRY_VERIFY(pages->isReady());
        QVERIFY(ui.find(QStringLiteral("pageStack")));
        QVERIFY(!pages->component(Pages::WifiPage));

        // The gear opens the settings, and every other page of the menu opens.
        const QStringList labels{"Biosensor", "Scale", "Wifi", "Power", "About"};
        for (int entry : {0, 1, 3, 4}) {
            openSettings(ui);
            ui.tap(QStringLiteral("settingsEntry%1").arg(entry));
            QTRY_COMPARE(headingText(ui), labels[entry]);
            QTRY_VERIFY(!ui.find(QStringLiteral("switcherWidget"))->property("busy").toBool());
            closeSettings();
        }
        openSettings(ui);
        const int raised = WidgetNavigator::instance().signalStartTest();
        ui.tap(QStringLiteral("settingsEntry5")); // "Activate Protocol"
        QCOMPARE(WidgetNavigator::instance().signalStartTest(), raised + 1);

        // A tap on "Wifi" says it is unavailable and leaves the menu shown, every time.
        for (int tap = 0; tap < 2; ++tap) {
            ui.tap(QStringLiteral("settingsEntry2"));
            QTRY_VERIFY(isShown(ui, QStringLiteral("messageBarText")));
            QCOMPARE(ui.find(QStringLiteral("messageBarText"))->property("text").toString(), QStringLiteral("Wifi is unavailable."));
            QCOMPARE(headingText(ui), QStringLiteral("Settings"));
            QVERIFY(isShown(ui, QStringLiteral("settingsMenu")));
        }
        QTRY_COMPARE(dialog(QStringLiteral("messageBarHost"))->property("opacity").toReal(), 1.0); // faded in
        ui.screenshot(QStringLiteral("pages_wifi_unavailable"));
        closeSettings();

        // The home screen's dialogs, the weighing dialog and a survey still open.
        QQuickItem *homeScreen = ui.find(QStringLiteral("homeScreen"));
        QVERIFY(QMetaObject::invokeMethod(homeScreen, "openDialog", Q_ARG(QVariant, int(Pages::WeighInPrompt)),
                                          Q_ARG(QVariant, QStringLiteral("stepOnScale"))));
        QTRY_VERIFY(isOpen(QStringLiteral("stepOnScaleDialog")));
        QVERIFY(QMetaObject::invokeMethod(dialog(QStringLiteral("stepOnScaleDialog")), "close"));
        QTRY_VERIFY(!dialog(QStringLiteral("stepOnScaleDialog"))->property("visible").toBool());

        QVERIFY(QMetaObject::invokeMethod(ui.find(QStringLiteral("statusBar")), "openMeasuringDialog"));
        QTRY_VERIFY(isOpen(QStringLiteral("measuringWeightDialog")));
        QVERIFY(QMetaObject::invokeMethod(dialog(QStringLiteral("measuringWeightDialog")), "close"));
        QTRY_VERIFY(!dialog(QStringLiteral("measuringWeightDialog")));

        QVERIFY(QMetaObject::invokeMethod(homeScreen, "openSurvey", Q_ARG(QVariant, false)));
        QTRY_VERIFY(isShown(ui, QStringLiteral("questionScreen")));

        // Said once, naming the document and why.
        const QStringList said = out.stop().filter(QStringLiteral(" cannot be loaded: "));
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.constFirst().startsWith(QStringLiteral("WifiWidget cannot be loaded: ")), qPrintable(said.constFirst()));
        QVERIFY2(said.constFirst().contains(QStringLiteral("WifiPassBottomSheet")), qPrintable(said.constFirst()));
    }
};

QTEST_MAIN(TestPages)
#include "test_pages.moc"
