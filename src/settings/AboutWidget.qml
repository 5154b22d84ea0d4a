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
        model: about.rows
        delegate: ListItemData {
            required property var modelData
            required property int index
            objectName: modelData.name
            width: ListView.view.width
            iconCode: modelData.icon
            title: modelData.label
            fontSize: 20
            fontWeight: 500
            trailingText: about.rowValues[index]
            trailingElement: about.rowMarked[index] ? cloudMark : null
            callBack: modelData.tappable ? function () { about.tapRow(index) } : null
        }
    }

    Component {
        id: cloudMark
        PlainText {
            objectName: "aboutCloudMark"
            text: "\ue86c"
            color: CurrentTheme.cloudReadyMark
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
