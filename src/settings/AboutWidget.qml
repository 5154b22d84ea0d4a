// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Tavik

// The about page: device id, service and shell versions, and the cloud row that opens the
// passcode page and then the cloud QR code.
// objectNames: "aboutWidget", "aboutDeviceId", "aboutService", "aboutCloud", "aboutShell",
// plus those of PasscodePage and QrDialog.
Item {
    id: root
    objectName: "aboutWidget"

    readonly property alias state: about

    AboutWidgetState {
        id: about
        onShowLockScreen: passcode.open()
        onVerification: function (accepted) { passcode.verdict(accepted) }
        onShowQrDialog: qrDialog.show(function () { if (passcode.opened) passcode.close() })
        onCloseLockScreen: passcode.close()
    }

    ListView {
        anchors.fill: parent
        anchors.topMargin: 10
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: [
            { name: "aboutDeviceId", icon: "\ue30a", label: "Device Id" },
            { name: "aboutService", icon: "\ue8bf", label: "Tavik Service" },
            { name: "aboutCloud", icon: "\ue2bd", label: "Marventide Cloud" },
            { name: "aboutShell", icon: "\ue5c3", label: "Tavik Shell" }
        ]
        delegate: ListItemData {
            required property var modelData
            required property int index
            objectName: modelData.name
            width: ListView.view.width
            iconCode: modelData.icon
            title: modelData.label
            fontSize: 20
            fontWeight: 500
            trailingText: {
                switch (index) {
                case 0: return about.deviceId.length > 0 ? about.deviceId : undefined
                case 1: return about.serviceVersion.length > 0 ? about.serviceVersion : undefined
                case 3: return about.shellVersion.length > 0 ? about.shellVersion : undefined
                default: return undefined
                }
            }
            trailingElement: index === 2 && about.cloudReady ? cloudMark : null
            callBack: index === 2 ? function () { about.connectCloudQR() } : null
        }
    }

    Component {
        id: cloudMark
        PlainText {
            objectName: "aboutCloudMark"
            text: "\ue86c"
            color: "#FF4CAF50"
            font.family: CurrentTheme.iconFontFamily
            font.pixelSize: 30
        }
    }

    PasscodePage {
        id: passcode
        onEntered: function (code) { about.onPasscodeEntered(code) }
        onCancelled: about.onPasscodeCancelled()
    }

    QrDialog {
        id: qrDialog
        payload: about.qrPayload()
    }
}
