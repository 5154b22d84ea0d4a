// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// The protocol monitoring area of the home screen: Active with its countdown, Pending
// ("Tap to start", pulsing) or Inactive. The whole area is one tap target.
Item {
    id: area
    objectName: "protocolArea"

    required property HomeScreenState screenState
    property real pulse: 1
    property real screenWidth: Window.width
    property real screenHeight: Window.height

    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(row.implicitHeight, screenHeight / 11)

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: area.screenWidth / 80
        PlainText {
            objectName: "protocolLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: "Protocol Monitoring"
            color: CurrentTheme[area.screenState.protocolLabelColorRole]
            font.pixelSize: area.screenHeight / 28
            font.bold: true
        }
        PlainText {
            objectName: "protocolStatus"
            anchors.verticalCenter: parent.verticalCenter
            text: area.screenState.protocolStatusText
            color: CurrentTheme[area.screenState.protocolStatusColorRole]
            opacity: area.screenState.protocolStatusPulses ? area.pulse : 1
            // While it pulses the text is drawn once into a layer, which each step only blends:
            // text drawn at partial opacity costs far more. Whole pixels, so the layer is not scaled.
            layer.enabled: area.screenState.protocolStatusPulses
            width: Math.ceil(implicitWidth)
            height: Math.ceil(implicitHeight)
            font.pixelSize: area.screenHeight / 28
        }
        Rectangle {
            objectName: "protocolCountdown"
            visible: area.screenState.protocolRunning
            anchors.verticalCenter: parent.verticalCenter
            width: area.screenWidth / 10
            height: area.screenHeight / 11
            radius: 10
            color: CurrentTheme.protocolActive
            PlainText {
                objectName: "protocolCountdownText"
                anchors.centerIn: parent
                text: area.screenState.countdownText
                color: CurrentTheme.onColour
                font.bold: true
                font.pixelSize: area.screenHeight / 16
            }
        }
    }

    TapButton {
        anchors.fill: parent
        onClicked: area.screenState.protocolOnTap()
    }
}
