// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// The red "Disconnect" button, 75 high. A white 28 by 28 spinner precedes the text while
// `busy`, else a white power-off icon. Taps count whether busy or not.
// Tap: emits clicked() and runs `callBack` (a function) when set.
// objectNames: "buttonWithLoading" (root, unless the caller names it), "buttonWithLoadingSpinner",
// "buttonWithLoadingIcon", "buttonWithLoadingLabel".
TapButton {
    id: root
    objectName: "buttonWithLoading"

    property var callBack: null
    property bool busy: false

    property string text: "Disconnect"
    Accessible.name: text
    implicitHeight: CurrentTheme.dangerButtonHeight
    implicitWidth: content.implicitWidth + 2 * 32

    onClicked: if (typeof callBack === "function") callBack()

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: CurrentTheme.dangerButtonBackground
        opacity: root.pressed ? 0.8 : 1
    }
    Item {
        anchors.fill: parent
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 12
            SizedLoader {
                objectName: "buttonWithLoadingSpinner"
                visible: root.busy
                width: CurrentTheme.dangerButtonSpinnerSize
                height: CurrentTheme.dangerButtonSpinnerSize
                color: CurrentTheme.onColour
                anchors.verticalCenter: parent.verticalCenter
            }
            PlainText {
                objectName: "buttonWithLoadingIcon"
                visible: !root.busy
                text: "\ue8ac" // power_settings_new
                color: CurrentTheme.onColour
                font.family: CurrentTheme.iconFontFamily
                font.pixelSize: CurrentTheme.dangerButtonSpinnerSize
                anchors.verticalCenter: parent.verticalCenter
            }
            PlainText {
                objectName: "buttonWithLoadingLabel"
                text: root.text
                color: CurrentTheme.onColour
                font.pixelSize: 22
                font.weight: Font.DemiBold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
