// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// The button of one answer option. Without an icon: a box with the label. With an icon: a
// light grey button holding a box with the emoji above the label. Selected boxes are accent
// blue; an amber strip marks the edge. A tap anywhere, however long held, calls pressed().
Item {
    id: button

    /// The option: { icon, hasIcon, label }.
    property var choice: ({})
    property bool selected: false
    property real buttonHeight: 100
    property real fontSize: 20
    property real buttonWidth: 100

    signal pressed()

    readonly property bool emoji: !!choice.hasIcon

    implicitWidth: emoji ? buttonWidth + 30 : buttonWidth * 1.7
    implicitHeight: emoji ? buttonHeight : buttonHeight / 2

    Rectangle {
        objectName: "choiceTextBox"
        visible: !button.emoji
        anchors.centerIn: parent
        width: button.buttonWidth * 1.7
        height: button.buttonHeight / 2
        radius: 5
        clip: true
        color: button.selected ? CurrentTheme.accent : CurrentTheme.onBackground
        PlainText {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8 + button.buttonWidth / 15
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            text: button.choice.label || ""
            color: button.selected ? CurrentTheme.onColour : CurrentTheme.choiceLabel
            font.pixelSize: button.fontSize
            font.weight: Font.DemiBold
        }
        Rectangle {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: button.buttonWidth / 15
            color: CurrentTheme.choiceMarkStrip
        }
    }

    Rectangle {
        objectName: "choiceEmojiButton"
        visible: button.emoji
        anchors.centerIn: parent
        width: Math.min(button.width, button.buttonWidth + 30)
        height: button.height
        radius: button.buttonHeight / 10
        color: CurrentTheme.choiceEmojiFrame
        Rectangle {
            objectName: "choiceEmojiBox"
            anchors.fill: parent
            anchors.leftMargin: 15
            anchors.rightMargin: 15
            clip: true
            color: button.selected ? CurrentTheme.accent : CurrentTheme.onBackground
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                topPadding: button.buttonHeight / 5
                spacing: button.buttonHeight / 5
                PlainText {
                    objectName: "choiceEmoji"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: button.choice.icon || ""
                    font.family: CurrentTheme.emojiFontFamily
                    font.pixelSize: button.buttonHeight / 2
                }
                PlainText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: button.choice.label || ""
                    color: button.selected ? CurrentTheme.onBackground : CurrentTheme.textOnLight
                    font.pixelSize: button.fontSize
                    font.weight: Font.DemiBold
                }
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: button.buttonHeight / 12
                color: CurrentTheme.choiceMarkStrip
            }
        }
    }

    TapButton {
        anchors.fill: parent
        onClicked: button.pressed()
    }
}
