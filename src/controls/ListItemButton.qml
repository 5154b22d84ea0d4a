// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Tavik

// A menu row 85 high: light grey body with a 1-unit border, icon (size 28) and label (size 22)
// in dark grey. Fills the width its caller gives.
// Tap: emits clicked() and runs `callBack` (a function) when set.
// objectNames: "listItemButton" (root, unless the caller names it), "listItemButtonIcon",
// "listItemButtonLabel".
AbstractButton {
    id: root
    objectName: "listItemButton"

    property var callBack: null
    /// Glyph of the Material Icons font.
    property string iconCode: ""
    property string label: ""

    text: label
    implicitHeight: 85
    implicitWidth: row.implicitWidth + leftPadding + rightPadding
    leftPadding: 24
    rightPadding: 24

    onClicked: if (typeof callBack === "function") callBack()

    background: Rectangle {
        color: root.pressed ? "#FFD6D6D6" : "#FFEAEAEA"
        border.width: 1
        border.color: "#FFD1D1D1"
    }
    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            spacing: 16
            PlainText {
                objectName: "listItemButtonIcon"
                text: root.iconCode
                visible: text.length > 0
                color: "#FF626262"
                font.family: CurrentTheme.iconFontFamily
                font.pixelSize: 28
                anchors.verticalCenter: parent.verticalCenter
            }
            PlainText {
                objectName: "listItemButtonLabel"
                text: root.label
                color: "#FF626262"
                font.pixelSize: 22
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
