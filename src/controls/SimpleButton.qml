// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// A light grey button with slightly rounded corners and a dark grey label.
// Tap: emits clicked() and runs `callBack` (a function) when set.
// objectNames: "simpleButton" (root, unless the caller names it), "simpleButtonLabel".
TapButton {
    id: root
    objectName: "simpleButton"

    property var callBack: null
    property string label: ""
    property real fontSize: CurrentTheme.simpleButtonFontSize
    property int fontWeight: 600

    /// The label, under the name buttons give it.
    readonly property string text: label
    Accessible.name: label
    implicitWidth: labelText.implicitWidth + 2 * 20
    implicitHeight: labelText.implicitHeight + 2 * 12

    onClicked: if (typeof callBack === "function") callBack()

    Rectangle {
        anchors.fill: parent
        radius: CurrentTheme.rowRadius
        color: root.pressed ? CurrentTheme.rowPressedBackground : CurrentTheme.rowBackground
    }
    PlainText {
        id: labelText
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        objectName: "simpleButtonLabel"
        text: root.label
        color: CurrentTheme.mutedTextOnLight
        font.pixelSize: root.fontSize
        font.weight: root.fontWeight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
