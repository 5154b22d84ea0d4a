// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Tavik

// A light grey button with slightly rounded corners and a dark grey label.
// Tap: emits clicked() and runs `callBack` (a function) when set.
// objectNames: "simpleButton" (root, unless the caller names it), "simpleButtonLabel".
AbstractButton {
    id: root
    objectName: "simpleButton"

    property var callBack: null
    property string label: ""
    property real fontSize: CurrentTheme.simpleButtonFontSize
    property int fontWeight: 600

    text: label
    padding: 12
    leftPadding: 20
    rightPadding: 20
    implicitWidth: labelText.implicitWidth + leftPadding + rightPadding
    implicitHeight: labelText.implicitHeight + topPadding + bottomPadding

    onClicked: if (typeof callBack === "function") callBack()

    background: Rectangle {
        radius: CurrentTheme.rowRadius
        color: root.pressed ? CurrentTheme.rowPressedBackground : CurrentTheme.rowBackground
    }
    contentItem: PlainText {
        id: labelText
        objectName: "simpleButtonLabel"
        text: root.label
        color: CurrentTheme.mutedTextOnLight
        font.pixelSize: root.fontSize
        font.weight: root.fontWeight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
