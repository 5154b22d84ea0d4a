// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tavik

// The settings dialog. The home screen declares one and calls show(); a tap outside closes
// it. The switcher inside exists only while the dialog is open, so every opening starts on
// the menu with fresh pages, and closing ends the open page (its timers and subscriptions).
// objectNames: "settingsPopup", "settingsContent" (the box holding the switcher).
Popup {
    id: root
    objectName: "settingsPopup"

    /// Size of the content box; the home screen passes 30% of the screen width and its height.
    property real boxWidth: parent ? parent.width * 0.3 : 0
    property real boxHeight: parent ? parent.height : 0

    parent: T.Overlay.overlay
    T.Overlay.modal: ModalDimmer {}
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: boxWidth
    height: boxHeight

    /// Opens the dialog on the next turn of the event loop, after the tap that asked for it.
    function show() { Qt.callLater(root.open) }

    background: Rectangle {
        color: CurrentTheme.surface
        radius: 20
    }

    contentItem: Item {
        objectName: "settingsContent"
        clip: true
        Loader {
            anchors.fill: parent
            active: root.opened || root.visible
            sourceComponent: SwitcherWidget {}
        }
    }
}
