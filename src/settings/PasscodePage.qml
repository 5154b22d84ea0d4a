// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Tavik

// Full-screen passcode entry: six circles over a numeric keypad. Emits entered(code) once six
// digits are in; verdict(false) shakes the circles for 500 ms and clears them, verdict(true)
// closes the page. Only "Cancel" closes it otherwise.
// objectNames: "passcodePage", "passcodeTitle", "passcodeDots", "passcodeDot0".., "passcodeKey0".."passcodeKey9",
// "passcodeDelete", "passcodeCancel".
Popup {
    id: root
    objectName: "passcodePage"

    readonly property int length: 6
    property string code: ""
    // Keys are ignored while the circles shake after a wrong code.
    readonly property bool shaking: shake.running

    signal entered(string code)
    signal cancelled()

    function verdict(accepted) {
        if (accepted) {
            close()
        } else {
            shake.restart()
            code = ""
        }
    }

    function press(digit) {
        if (code.length >= length || shake.running)
            return
        code += digit
        if (code.length === length)
            entered(code)
    }

    parent: T.Overlay.overlay
    T.Overlay.modal: ModalDimmer {}
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    onClosed: code = ""

    background: Rectangle { color: CurrentTheme.scrim }

    contentItem: Item {
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 28

            PlainText {
                objectName: "passcodeTitle"
                Layout.alignment: Qt.AlignHCenter
                text: "Enter App Passcode"
                color: CurrentTheme.textOnScrim
                font.pixelSize: 28
                horizontalAlignment: Text.AlignHCenter
            }

            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: dots.implicitWidth
                implicitHeight: dots.implicitHeight
                Row {
                    id: dots
                    objectName: "passcodeDots"
                    spacing: 16
                    Repeater {
                        model: root.length
                        Rectangle {
                            required property int index
                            objectName: "passcodeDot" + index
                            width: 20
                            height: 20
                            radius: 10
                            border.width: 1
                            border.color: CurrentTheme.textOnScrim
                            color: index < root.code.length ? CurrentTheme.textOnScrim : "transparent"
                        }
                    }
                }
                SequentialAnimation {
                    id: shake
                    loops: 1
                    // Four swings; the first and the last share one between them.
                    readonly property int step: CurrentTheme.shakeDuration / 4
                    readonly property int edgeStep: Math.floor(step / 2)
                    NumberAnimation { target: dots; property: "x"; to: -16; duration: shake.edgeStep }
                    NumberAnimation { target: dots; property: "x"; to: 16; duration: shake.step }
                    NumberAnimation { target: dots; property: "x"; to: -12; duration: shake.step }
                    NumberAnimation { target: dots; property: "x"; to: 8; duration: shake.step }
                    NumberAnimation { target: dots; property: "x"; to: 0; duration: shake.step - shake.edgeStep }
                }
            }

            Grid {
                Layout.alignment: Qt.AlignHCenter
                columns: 3
                spacing: 20
                Repeater {
                    model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "cancel", "0", "delete"]
                    Item {
                        required property string modelData
                        width: 76
                        height: 76
                        TapButton {
                            objectName: "passcodeKey" + parent.modelData
                            anchors.fill: parent
                            visible: parent.modelData.length === 1
                            onClicked: root.press(parent.modelData)
                            Rectangle {
                                anchors.fill: parent
                                radius: width / 2
                                color: parent.pressed ? CurrentTheme.passcodeKeyPressed : CurrentTheme.passcodeKey
                                border.width: 1
                                border.color: CurrentTheme.passcodeKeyBorder
                            }
                            PlainText {
                                anchors.fill: parent
                                text: parent.parent.modelData
                                color: CurrentTheme.textOnLight
                                font.pixelSize: 30
                                font.weight: Font.Medium
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                        TapButton {
                            objectName: parent.modelData === "cancel" ? "passcodeCancel" : "passcodeDelete"
                            anchors.fill: parent
                            visible: parent.modelData.length > 1
                            onClicked: {
                                if (parent.modelData === "cancel")
                                    root.cancelled()
                                else if (!shake.running)
                                    root.code = root.code.slice(0, -1)
                            }
                            PlainText {
                                anchors.fill: parent
                                text: parent.parent.modelData === "cancel" ? "Cancel" : "Delete"
                                color: CurrentTheme.textOnScrim
                                font.pixelSize: 16
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                    }
                }
            }
        }
    }
}
