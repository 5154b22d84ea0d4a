// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// A menu row 85 high: light grey body with a 1-unit border, icon (size 28) and label (size 22)
// in dark grey. Fills the width its caller gives.
// Tap: emits clicked() and runs `callBack` (a function) when set.
// objectNames: "listItemButton" (root, unless the caller names it), "listItemButtonIcon",
// "listItemButtonLabel".
TapButton {
    id: root
    objectName: "listItemButton"

    property var callBack: null
    /// Glyph of the Material Icons font.
    property string iconCode: ""
    property string label: ""

    /// The label, under the name buttons give it.
    readonly property string text: label
    Accessible.name: label
    implicitHeight: CurrentTheme.menuRowHeight
    implicitWidth: row.implicitWidth + 2 * 24

    onClicked: if (typeof callBack === "function") callBack()

    Rectangle {
        anchors.fill: parent
        color: root.pressed ? CurrentTheme.rowPressedBackground : CurrentTheme.rowBackground
        border.width: 1
        border.color: CurrentTheme.rowBorder
    }
    Item {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            spacing: 16
            PlainText {
                objectName: "listItemButtonIcon"
                text: root.iconCode
                visible: text.length > 0
                color: CurrentTheme.mutedTextOnLight
                font.family: CurrentTheme.iconFontFamily
                font.pixelSize: CurrentTheme.rowIconSize
                anchors.verticalCenter: parent.verticalCenter
            }
            PlainText {
                objectName: "listItemButtonLabel"
                text: root.label
                color: CurrentTheme.mutedTextOnLight
                font.pixelSize: CurrentTheme.menuRowLabelSize
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
