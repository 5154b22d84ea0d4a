// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Tavik

// The cloud QR dialog: the instruction, the QR code of `payload` (200 by 200, quiet zone 10)
// and "Done". A tap outside closes it too; however it closes, the onClosed action given to
// show() runs once.
// objectNames: "qrDialog", "qrText", "qrCode", "qrDone".
Popup {
    id: root
    objectName: "qrDialog"

    property string payload: ""
    property var onClosedAction: null

    function show(onClosed) {
        onClosedAction = onClosed
        open()
    }

    parent: T.Overlay.overlay
    T.Overlay.modal: ModalDimmer {}
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 350
    height: 370
    padding: 0
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    onClosed: {
        const action = onClosedAction
        onClosedAction = null
        if (typeof action === "function")
            action()
    }

    background: Rectangle { color: CurrentTheme.lightSurface; radius: 20 }

    contentItem: ColumnLayout {
        spacing: 0
        PlainText {
            objectName: "qrText"
            Layout.fillWidth: true
            Layout.margins: 15
            text: "Scan QR using the TavikConnect app"
            color: CurrentTheme.textOnLight
            font.pixelSize: 20
            font.weight: Font.Normal
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        QrCodeItem {
            objectName: "qrCode"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: CurrentTheme.qrCodeSize
            implicitHeight: CurrentTheme.qrCodeSize
            quietZone: CurrentTheme.qrQuietZone
            text: root.opened || root.visible ? root.payload : ""
        }
        Item { implicitHeight: 10 }
        TapButton {
            objectName: "qrDone"
            Layout.alignment: Qt.AlignHCenter
            onClicked: root.close()
            implicitWidth: doneText.implicitWidth + 2 * 8
            implicitHeight: doneText.implicitHeight + 2 * 8
            PlainText {
                id: doneText
                anchors.fill: parent
                anchors.margins: 8
                text: "Done"
                color: CurrentTheme.textOnLight
                font.pixelSize: 18
                font.weight: Font.Bold
            }
        }
        Item { Layout.fillHeight: true }
    }
}
