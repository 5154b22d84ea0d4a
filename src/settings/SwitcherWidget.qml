// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Tavik

// Shows one settings page at a time and lets the menu switch it through WidgetNavigator:
// the new page slides up from 1.5 page heights below while the old one slides down and out,
// both in 200 ms. The callback is registered for this switcher's life only.
//
// Wi-Fi hook: when src/settings/WifiWidget.qml is part of the module, the "Wifi" entry shows a
// WifiWidget; until then it shows a placeholder page ("wifiPlaceholder").
StackView {
    id: stack
    objectName: "switcherWidget"

    initialItem: Settings {}

    replaceEnter: Transition {
        NumberAnimation { property: "y"; from: stack.height * 1.5; to: 0; duration: 200; easing.type: Easing.OutCubic }
    }
    replaceExit: Transition {
        NumberAnimation { property: "y"; from: 0; to: stack.height * 1.5; duration: 200; easing.type: Easing.InCubic }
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
        case "wifi": {
            const wifi = Qt.createComponent("WifiWidget.qml")
            return wifi.status === Component.Ready ? wifi : wifiPlaceholder
        }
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
    Component {
        id: wifiPlaceholder
        Item {
            objectName: "wifiPlaceholder"
            PlainText {
                anchors.centerIn: parent
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Wi-Fi settings are not available yet"
                color: CurrentTheme.onBackground
                font.pixelSize: 20
            }
        }
    }
}
