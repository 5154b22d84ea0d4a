// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// The accent "Previous" / " Next" boxes of the survey pages: an arrow and a text in white.
// forward puts the text first and the arrow after it.
Rectangle {
    id: button

    property string text: ""
    property bool forward: false
    property real screenWidth: 0
    property real screenHeight: 0

    signal clicked()

    width: screenWidth / 6.5
    height: screenHeight / 10
    radius: 8
    color: CurrentTheme.accent

    Row {
        anchors.centerIn: parent
        spacing: 6
        layoutDirection: button.forward ? Qt.RightToLeft : Qt.LeftToRight
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: button.forward ? "\ue5c8" : "\ue5c4"
            color: CurrentTheme.onColour
            font.family: CurrentTheme.iconFontFamily
            font.pixelSize: button.screenHeight / 25
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: CurrentTheme.onColour
            font.pixelSize: button.screenHeight / 30
            font.weight: Font.DemiBold
        }
    }

    TapButton {
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
