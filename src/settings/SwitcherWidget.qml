// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Tavik

// Shows one settings page at a time and lets the menu switch it through WidgetNavigator:
// the new page slides up from 1.5 page heights below while the old one slides down and out,
// both in the same time. The callback is registered for this switcher's life only.
StackView {
    id: stack
    objectName: "switcherWidget"

    initialItem: Settings {}

    replaceEnter: Transition {
        NumberAnimation { property: "y"; from: stack.height * 1.5; to: 0; duration: CurrentTheme.pageSwitchDuration; easing.type: Easing.OutCubic }
    }
    replaceExit: Transition {
        NumberAnimation { property: "y"; from: 0; to: stack.height * 1.5; duration: CurrentTheme.pageSwitchDuration; easing.type: Easing.InCubic }
    }

    // target: { page: "biosensor" | "scale" | "wifi" | "power" | "about", heading }.
    function show(target) {
        const page = pageOf(target.page)
        if (page)
            stack.replace(subPage, { page: page, heading: target.heading })
    }

    function pageOf(name) {
        switch (name) {
        case "biosensor": return biosensorPage
        case "scale": return scalePage
        case "wifi": return wifiPage
        case "power": return powerPage
        case "about": return aboutPage
        }
        return null
    }

    Component.onCompleted: WidgetNavigator.setCb(function (target) { stack.show(target) })
    Component.onDestruction: WidgetNavigator.clearCb()

    Component { id: subPage; SettingsWidget {} }
    Component { id: biosensorPage; DevicesWidget { deviceType: DevicesWidgetState.Biosensor } }
    Component { id: scalePage; DevicesWidget { deviceType: DevicesWidgetState.Scale } }
    Component { id: powerPage; PowerWidget {} }
    Component { id: aboutPage; AboutWidget {} }
    Component { id: wifiPage; WifiWidget {} }
}
