#pragma once

#include "UiHarness.h"
#include "core/WidgetNavigator.h"

#include <QQuickItem>
#include <QtTest>

// A window holding the settings dialog, as the home screen does, with helpers to open it on a
// menu entry.
namespace SettingsHost {

inline const QByteArray qml = R"(
import QtQuick
import Tavik
Item {
    SettingsPopup { objectName: "settingsPopup" }
    MessageBarHost {}
}
)";

// Opens the dialog and switches to menu entry `entry` (0 Biosensor .. 4 About); returns when
// the page has slid in. Check QTest::currentTestFailed() after it.
inline void open(UiHarness &ui, int entry)
{
    QVERIFY(ui.loadInline(qml));
    QObject *popup = ui.find(QStringLiteral("settingsPopup"));
    QVERIFY(popup);
    QMetaObject::invokeMethod(popup, "show");
    QTRY_VERIFY(popup->property("opened").toBool());
    QTRY_VERIFY(ui.find(QStringLiteral("settingsEntry%1").arg(entry)));
    UiHarness::tap(ui.find(QStringLiteral("settingsEntry%1").arg(entry)));
    QQuickItem *switcher = ui.find(QStringLiteral("switcherWidget"));
    QVERIFY(switcher);
    QTRY_VERIFY(!switcher->property("busy").toBool());
    QTRY_VERIFY(ui.find(QStringLiteral("settingsLabel"))->opacity() == 1.0);
}

inline void closeByOutsideTap(UiHarness &ui)
{
    QObject *popup = ui.find(QStringLiteral("settingsPopup"));
    UiHarness::tapAt(ui.window(), QPointF(20, 400));
    QTRY_VERIFY(!popup->property("visible").toBool());
    QTRY_VERIFY(!WidgetNavigator::instance().hasCb());
}

} // namespace SettingsHost
