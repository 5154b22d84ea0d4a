// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "UiHarness.h"
#include "core/WidgetNavigator.h"

#include <QQuickItem>
#include <QtTest>

// A window holding the settings dialog, as the home screen does, with helpers to open it on a
// menu entry.
namespace SettingsHost {

// Finds an item, or a popup (a popup is no item: it hangs as an object under the item that
// declares it), anywhere under the window.
inline QObject *findObject(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    if (QObject *own = item->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return own;
    for (QQuickItem *child : item->childItems())
        if (QObject *found = findObject(child, name))
            return found;
    return nullptr;
}

inline QObject *findObject(UiHarness &ui, const QString &name)
{
    return ui.window() ? findObject(ui.window()->contentItem(), name) : nullptr;
}

inline const QByteArray qml = R"(
import QtQuick
import Tavik
Item {
    SettingsPopup { objectName: "settingsPopup" }
    MessageBarHost {}
}
)";

// Lets the scene lay out (a rendered frame polishes lists and layouts) before a tap aims at
// an item that has just appeared.
inline void settle(UiHarness &ui)
{
    if (ui.window())
        (void)ui.window()->grabWindow();
}

// Opens the dialog and switches to menu entry `entry` (0 Biosensor .. 4 About); returns when
// the page has slid in. Check QTest::currentTestFailed() after it.
inline void open(UiHarness &ui, int entry)
{
    QVERIFY(ui.loadInline(qml));
    QObject *popup = findObject(ui, QStringLiteral("settingsPopup"));
    QVERIFY(popup);
    QMetaObject::invokeMethod(popup, "show");
    QTRY_VERIFY(popup->property("opened").toBool());
    QTRY_VERIFY(ui.find(QStringLiteral("settingsEntry%1").arg(entry)));
    settle(ui);
    ui.tap(QStringLiteral("settingsEntry%1").arg(entry));
    QQuickItem *switcher = ui.find(QStringLiteral("switcherWidget"));
    QVERIFY(switcher);
    QTRY_VERIFY(!switcher->property("busy").toBool());
    QTRY_VERIFY(ui.find(QStringLiteral("settingsLabel"))->opacity() > 0.5);
}

inline void closeByOutsideTap(UiHarness &ui)
{
    QObject *popup = findObject(ui, QStringLiteral("settingsPopup"));
    UiHarness::tapAt(ui.window(), QPointF(20, 400));
    QTRY_VERIFY(!popup->property("visible").toBool());
    QTRY_VERIFY(!WidgetNavigator::instance().hasCb());
}

} // namespace SettingsHost
