// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiHarness.h"

#include <QGuiApplication>
#include <QMutex>
#include <QQmlProperty>
#include <QtTest>

namespace {

QMutex warningsLock;
QStringList warnings;
QtMessageHandler previousHandler = nullptr;

// Warnings come from the keyboard's worker threads too.
void keepWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker locker(&warningsLock);
        warnings.append(QString::fromLatin1(context.category ? context.category : "default") + QStringLiteral(": ")
                        + message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

QStringList takeWarnings()
{
    QMutexLocker locker(&warningsLock);
    return std::exchange(warnings, {});
}

// The on-screen key that types `text` (a letter key of the current layout), or null.
QQuickItem *keyFor(QQuickItem *root, const QString &text)
{
    if (!root)
        return nullptr;
    if (root->isVisible() && root->width() > 0 && root->property("keyType").isValid()
        && root->property("text").toString() == text)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *key = keyFor(child, text))
            return key;
    }
    return nullptr;
}

// The visible key of a kind ("ShiftKey", "SymbolModeKey"), by its component's type name.
QQuickItem *keyOfKind(QQuickItem *root, const char *kind)
{
    if (!root)
        return nullptr;
    if (root->isVisible() && root->width() > 0
        && QByteArray(root->metaObject()->className()).startsWith(QByteArray(kind) + "_QMLTYPE"))
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *key = keyOfKind(child, kind))
            return key;
    }
    return nullptr;
}

} // namespace

// The Wi-Fi password sheet and its on-screen keyboard, offscreen.
class TestPasswordKeyboard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { previousHandler = qInstallMessageHandler(keepWarnings); }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    // A password field wants no word prediction: the keyboard types what is tapped, and nothing
    // looks for a dictionary (none ships on the device: that search printed a warning).
    void typesWithoutPredictionOrWarnings()
    {
        UiHarness ui;
        QQuickItem *host = ui.loadInline(R"(
import QtQuick
import QtQuick.VirtualKeyboard
import Tavik
Item {
    readonly property var inputMethod: InputContext.inputEngine.inputMethod
    property alias sheet: sheet
    WifiPassBottomSheet { id: sheet; ssid: "Kestrel Home" }
}
)");
        QVERIFY(host);
        takeWarnings();
        auto *sheet = host->property("sheet").value<QObject *>();
        QVERIFY(sheet);
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(sheet->property("opened").toBool());
        QQuickItem *field = ui.find(QStringLiteral("wifiPassField"));
        QTRY_VERIFY(field->hasActiveFocus());
        QQuickItem *keyboard = ui.find(QStringLiteral("wifiPassKeyboard"));
        QTRY_VERIFY(keyboard->height() > 0 && keyFor(keyboard, QStringLiteral("k")));
        QTRY_VERIFY(host->property("inputMethod").value<QObject *>());
        QCOMPARE(host->property("inputMethod").value<QObject *>()->metaObject()->className(),
                 "QtVirtualKeyboard::PlainInputMethod");

        // Mouse and touch taps in turn, as fingers and the tests give them.
        QPointingDevice *touch = QTest::createTouchDevice();
        const QString password = QStringLiteral("kestrel");
        for (int i = 0; i < password.size(); ++i) {
            QQuickItem *key = keyFor(keyboard, password.mid(i, 1));
            QVERIFY2(key, qPrintable(password.mid(i, 1)));
            const QPoint at = key->mapToScene(QPointF(key->width() / 2, key->height() / 2)).toPoint();
            if (i % 2 == 0) {
                QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier, at);
            } else {
                QTest::touchEvent(ui.window(), touch).press(0, at, ui.window());
                QTest::touchEvent(ui.window(), touch).release(0, at, ui.window());
            }
            QTRY_COMPARE(field->property("text").toString(), password.left(i + 1));
        }
        // Passwords have capitals and symbols: shift gives one capital, the symbol layout its keys.
        QQuickItem *shift = keyOfKind(keyboard, "ShiftKey");
        QVERIFY(shift);
        UiHarness::tap(shift);
        UiHarness::tap(keyFor(keyboard, QStringLiteral("k")));
        QTRY_COMPARE(field->property("text").toString(), password + QStringLiteral("K"));
        UiHarness::tap(keyFor(keyboard, QStringLiteral("e")));
        QTRY_COMPARE(field->property("text").toString(), password + QStringLiteral("Ke"));
        QQuickItem *symbols = keyOfKind(keyboard, "SymbolModeKey");
        QVERIFY(symbols);
        UiHarness::tap(symbols);
        QTRY_VERIFY(keyFor(keyboard, QStringLiteral("#")));
        UiHarness::tap(keyFor(keyboard, QStringLiteral("#")));
        UiHarness::tap(keyFor(keyboard, QStringLiteral("9")));
        QTRY_COMPARE(field->property("text").toString(), password + QStringLiteral("Ke#9"));
        ui.screenshot(QStringLiteral("password_keyboard_symbols"));

        QMetaObject::invokeMethod(sheet, "close");
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(takeWarnings(), QStringList());
    }
};

int main(int argc, char *argv[])
{
    // The keyboard is the input method, as on the device; chosen before the application.
    qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
    QGuiApplication app(argc, argv);
    TestPasswordKeyboard test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_password_keyboard.moc"
