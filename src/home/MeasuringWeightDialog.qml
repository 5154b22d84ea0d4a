// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tavik

// The live weighing dialog: "Whoops" until a reading arrives (or after a bad one), then the
// mode's coloured heading, its text, the weight (or the contact picture) and five progress dots.
// Closes on a tap outside, or by itself 20 seconds after a complete reading.
// objectNames: "measuringWeightDialog", "measuringWeightState", "weighWhoops", "weighHeading",
// "weighText", "weighWeight", "weighUnit", "weighContactPicture", "loadingDots".
Popup {
    id: dialog
    objectName: "measuringWeightDialog"

    property real screenWidth: parent ? parent.width : 0
    property real screenHeight: parent ? parent.height : 0
    /// Follow the service's readings (a view fed by hand sets it false).
    property alias listening: weigh.listening
    readonly property alias weighState: weigh

    parent: T.Overlay.overlay
    T.Overlay.modal: ModalDimmer {}
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    width: screenWidth * 0.4
    height: screenHeight * 0.62
    padding: 24

    MeasuringWeightState {
        id: weigh
        objectName: "measuringWeightState"
        onCloseRequested: dialog.close()
    }

    background: Rectangle {
        radius: 8
        color: CurrentTheme.lightSurface
    }

    contentItem: Item {
        PlainText {
            objectName: "weighWhoops"
            visible: !weigh.hasReading
            anchors.centerIn: parent
            text: "Whoops"
            color: CurrentTheme.mutedTextOnLight
            font.pixelSize: dialog.screenHeight / 20
        }
        Column {
            visible: weigh.hasReading
            anchors.fill: parent
            spacing: dialog.screenHeight / 50
            Rectangle {
                width: parent.width
                height: dialog.screenHeight / 12
                radius: 5
                color: weigh.modeColor
                PlainText {
                    objectName: "weighHeading"
                    anchors.centerIn: parent
                    text: weigh.heading
                    color: CurrentTheme.onColour
                    font.bold: true
                    font.pixelSize: dialog.screenHeight / 28
                }
            }
            PlainText {
                objectName: "weighText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: weigh.text
                color: CurrentTheme.bodyTextOnLight
                font.pixelSize: dialog.screenHeight / 36
            }
            Image {
                objectName: "weighContactPicture"
                visible: weigh.showsContactPicture
                anchors.horizontalCenter: parent.horizontalCenter
                height: dialog.screenHeight / 5
                width: height
                // Decoded at the size it is shown, not at the file's 480 x 480.
                sourceSize.width: width
                sourceSize.height: height
                fillMode: Image.PreserveAspectFit
                source: "qrc:/qt/qml/Tavik/assets/images/invalid_contact.png"
            }
            Column {
                visible: !weigh.showsContactPicture
                anchors.horizontalCenter: parent.horizontalCenter
                PlainText {
                    objectName: "weighWeight"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: weigh.weightText
                    color: CurrentTheme.mutedTextOnLight
                    font.pixelSize: dialog.screenHeight / 8
                    font.bold: true
                }
                PlainText {
                    objectName: "weighUnit"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: weigh.unitLabel
                    color: CurrentTheme.mutedTextOnLight
                    font.pixelSize: dialog.screenHeight / 30
                }
            }
            LoadingDots {
                width: parent.width
                count: weigh.progressCount
                color: weigh.modeColor
                screenWidth: dialog.screenWidth
            }
        }
    }
}
