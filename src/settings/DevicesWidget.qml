// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavik

// Pairing page of the scale or the biosensor: waiting indicator, list of devices offered for
// pairing, or the paired device with "Disconnect"; a change of view fades over 200 ms.
// objectNames: "devicesWidget", "devicesWaiting", "devicesList", "deviceRow0".., "devicesPaired",
// "pairedCard", "pairedTitle", "pairedStatus", "disconnectButton".
Item {
    id: root
    objectName: "devicesWidget"

    property int deviceType: DevicesWidgetState.Scale
    readonly property alias state: devices

    DevicesWidgetState {
        id: devices
        deviceType: root.deviceType
    }

    Fading {
        anchors.fill: parent
        objectName: "devicesWaiting"
        shown: devices.view === DevicesWidgetState.Waiting
        LoadingItems { anchors.fill: parent }
    }

    Fading {
        anchors.fill: parent
        shown: devices.view === DevicesWidgetState.List
        ListView {
            objectName: "devicesList"
            anchors.fill: parent
            topMargin: 10
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: devices.availableDevices
            delegate: ListItemData {
                required property string deviceName
                required property string deviceId
                required property bool connecting
                required property int index
                objectName: "deviceRow" + index
                width: ListView.view.width
                title: deviceName
                subtitle: deviceId
                trailingElement: connecting ? null : deviceIcon
                callBack: devices.availableDevices.rowsTappable ? function () { devices.connectDevice(deviceId) } : null
            }
        }
    }

    Fading {
        anchors.fill: parent
        objectName: "devicesPaired"
        shown: devices.view === DevicesWidgetState.Paired
        ColumnLayout {
            anchors.fill: parent
            anchors.topMargin: 10
            spacing: 0
            Item { Layout.fillHeight: true; Layout.maximumHeight: 20 }
            Rectangle {
                objectName: "pairedCard"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 150
                implicitHeight: 80
                radius: CurrentTheme.rowRadius
                color: CurrentTheme.rowBackground
                RowLayout {
                    anchors.centerIn: parent
                    spacing: 8
                    PlainText {
                        text: devices.deviceIcon
                        color: CurrentTheme.mutedTextOnLight
                        font.family: CurrentTheme.iconFontFamily
                        font.pixelSize: CurrentTheme.rowIconSize
                    }
                    PlainText {
                        objectName: "pairedTitle"
                        text: devices.pairedTitle
                        color: CurrentTheme.mutedTextOnLight
                        font.pixelSize: 22
                        font.weight: Font.Medium
                    }
                }
            }
            Item { implicitHeight: 30 }
            StatusList {
                objectName: "pairedStatus"
                Layout.fillWidth: true
                Layout.fillHeight: true
                rows: devices.pairedRows
            }
            ButtonWithLoading {
                objectName: "disconnectButton"
                Layout.fillWidth: true
                busy: devices.disconnecting
                callBack: function () { devices.disconnectDevice() }
            }
            Item { Layout.fillHeight: true; Layout.maximumHeight: 20 }
        }
    }

    Component {
        id: deviceIcon
        PlainText {
            text: devices.deviceIcon
            color: CurrentTheme.mutedTextOnLight
            font.family: CurrentTheme.iconFontFamily
            font.pixelSize: CurrentTheme.rowIconSize
        }
    }
}
