// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// A square outlined button of side `size` with corner radius size × 0.2 showing the gear
// (settings) icon in white at 1.3 × iconSize. Background in backgroundColor, at 50 % opacity
// while pressed, light grey (0xFFF5F5F5) when disabled.
// Tap: emits clicked() and runs `callBack` (a function) when set.
// It is on the home screen's first frame, so it is a TapButton.
// objectNames: "iconButton" (root, unless the caller names it), "iconButtonBackground",
// "iconButtonIcon".
TapButton {
    id: root
    objectName: "iconButton"

    property real size: 60
    property color backgroundColor: CurrentTheme.primary
    property color borderColor: CurrentTheme.onPrimary
    property real iconSize: 24
    property real borderWidth: 1
    property var callBack: null

    implicitWidth: size
    implicitHeight: size

    onClicked: if (typeof callBack === "function") callBack()

    Rectangle {
        objectName: "iconButtonBackground"
        anchors.fill: parent
        radius: root.size * 0.2
        color: !root.enabled ? CurrentTheme.disabledButtonBackground
             : root.pressed ? Qt.rgba(root.backgroundColor.r, root.backgroundColor.g,
                                      root.backgroundColor.b, root.backgroundColor.a * 0.5)
             : root.backgroundColor
        border.width: root.borderWidth
        border.color: root.borderColor
    }
    PlainText {
        objectName: "iconButtonIcon"
        anchors.fill: parent
        text: "\ue8b8" // settings
        color: CurrentTheme.onColour
        font.family: CurrentTheme.iconFontFamily
        font.pixelSize: root.iconSize * 1.3
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
