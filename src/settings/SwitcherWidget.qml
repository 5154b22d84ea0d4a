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

    // target: { page: "biosensor" | "scale" | "wifi" | "power" | "about", heading }. Each page is
    // a document of its own (Pages): one that cannot be made leaves the menu shown, and the
    // message bar says so.
    function show(target) {
        const part = partOf(target.page)
        const page = part === undefined ? null : Pages.request(part)
        if (page)
            stack.replace(subPage, { page: page, pageProperties: propertiesOf(target.page), heading: target.heading })
    }

    function partOf(name) {
        switch (name) {
        case "biosensor": return Pages.BiosensorPage
        case "scale": return Pages.ScalePage
        case "wifi": return Pages.WifiPage
        case "power": return Pages.PowerPage
        case "about": return Pages.AboutPage
        }
        return undefined
    }

    function propertiesOf(name) {
        switch (name) {
        case "biosensor": return { deviceType: DevicesWidgetState.Biosensor }
        case "scale": return { deviceType: DevicesWidgetState.Scale }
        }
        return {}
    }

    Component.onCompleted: WidgetNavigator.setCb(function (target) { stack.show(target) })
    Component.onDestruction: WidgetNavigator.clearCb()

    Component { id: subPage; SettingsWidget {} }
}
