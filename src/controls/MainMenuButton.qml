// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// A square home menu tile of tileSize: icon (tileSize × 0.4) over a bold label, radius 20.
// Active: body in buttonColor, white border of tileSize × 0.015, icon and label in white.
// Inactive: the theme's primary body, on-primary border, icon and label; taps are ignored
// even when an action is set.
// Tap (active only): runs `callBack` (a function) and emits clicked().
// The tile can be described by buttonModel, an object with the fields of a menu entry:
// { title, iconData, isActive, callBack, buttonColor }; properties set directly win.
// It is on the home screen's first frame, so it is a TapButton.
// objectNames: "mainMenuButton" (root, unless the caller names it), "mainMenuButtonIcon",
// "mainMenuButtonLabel".
TapButton {
    id: root
    objectName: "mainMenuButton"

    property var buttonModel: null
    property bool isActive: buttonModel ? !!buttonModel.isActive : false
    property color buttonColor: buttonModel && buttonModel.buttonColor ? buttonModel.buttonColor : CurrentTheme.accent
    property var callBack: buttonModel ? buttonModel.callBack : null
    /// Glyph of the Material Icons font.
    property string iconCode: buttonModel && buttonModel.iconData ? buttonModel.iconData : ""
    property real labelSize: 24
    property string label: buttonModel && buttonModel.title ? buttonModel.title : ""
    property real tileSize: 200

    readonly property color foreground: isActive ? CurrentTheme.onColour : CurrentTheme.onPrimary
    readonly property real padding: tileSize * 0.06

    enabled: isActive
    implicitWidth: tileSize
    implicitHeight: tileSize
    Accessible.name: label

    onClicked: if (isActive && typeof callBack === "function") callBack()

    Rectangle {
        anchors.fill: parent
        radius: CurrentTheme.tileRadius
        color: root.isActive ? root.buttonColor : CurrentTheme.primary
        border.width: root.tileSize * 0.015
        border.color: root.foreground
        opacity: root.pressed ? 0.8 : 1
    }
    Column {
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        height: root.height - 2 * root.padding
        spacing: root.tileSize * 0.04
        Item {
            width: parent.width
            height: (parent.height - root.tileSize * 0.04 - labelText.height) / 2 - iconText.height / 2
            visible: height > 0
        }
        PlainText {
            id: iconText
            objectName: "mainMenuButtonIcon"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.iconCode
            color: root.foreground
            font.family: CurrentTheme.iconFontFamily
            font.pixelSize: root.tileSize * 0.4
        }
        PlainText {
            id: labelText
            objectName: "mainMenuButtonLabel"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.label
            color: root.foreground
            font.pixelSize: root.labelSize
            font.bold: true
            elide: Text.ElideRight
        }
    }
}
