// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tavik

// The shell's own modal message dialog, 40 % of the window's width and height. Taps outside
// it (and Escape) do nothing. Top to bottom: a centred header of icon and bold title in the
// accent blue, the message in the on-background colour, and a "Continue" capsule button
// (140 wide, accent blue) at the bottom right.
// "Continue" runs `continueAction` (a function) and emits continueClicked(); it does not
// close the dialog: the caller closes it (close()). Each time the dialog has closed,
// `closedAction` (a function) runs once and dismissed() is emitted. With destroyOnClose the
// dialog destroys itself after closing.
// Size convention: screenWidth/screenHeight default to the size of the window's overlay.
// objectNames: "betterAlertDialog" (unless the caller names it), "betterAlertDialogIcon",
// "betterAlertDialogTitle", "betterAlertDialogMessage", "betterAlertDialogContinue".
Popup {
    id: root
    objectName: "betterAlertDialog"

    property string title: ""
    property string message: ""
    /// Glyph of the Material Icons font.
    property string iconCode: ""
    property var continueAction: null
    property var closedAction: null
    property bool destroyOnClose: false
    property real screenWidth: parent ? parent.width : 0
    property real screenHeight: parent ? parent.height : 0

    signal continueClicked()
    signal dismissed()

    property bool _closedHandled: false

    parent: T.Overlay.overlay
    T.Overlay.modal: ModalDimmer {}
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    width: screenWidth * 0.4
    height: screenHeight * 0.4
    padding: 24

    onAboutToShow: _closedHandled = false
    onClosed: {
        if (_closedHandled)
            return
        _closedHandled = true
        if (typeof closedAction === "function")
            closedAction()
        dismissed()
        if (destroyOnClose)
            destroy()
    }

    background: Rectangle {
        radius: 8
        color: CurrentTheme.surface
    }

    contentItem: Item {
        Row {
            id: header
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            PlainText {
                objectName: "betterAlertDialogIcon"
                visible: root.iconCode.length > 0
                text: root.iconCode
                color: CurrentTheme.accent
                font.family: CurrentTheme.iconFontFamily
                font.pixelSize: 34
                anchors.verticalCenter: parent.verticalCenter
            }
            PlainText {
                objectName: "betterAlertDialogTitle"
                text: root.title
                color: CurrentTheme.accent
                font.pixelSize: 28
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        PlainText {
            objectName: "betterAlertDialogMessage"
            anchors.top: header.bottom
            anchors.topMargin: 20
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: continueButton.top
            anchors.bottomMargin: 12
            text: root.message
            color: CurrentTheme.onBackground
            font.pixelSize: 20
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
        ThinButtonCapsule {
            id: continueButton
            objectName: "betterAlertDialogContinue"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: CurrentTheme.alertButtonWidth
            label: "Continue"
            color: CurrentTheme.accent
            screenHeight: root.screenHeight
            onClicked: {
                if (typeof root.continueAction === "function")
                    root.continueAction()
                root.continueClicked()
            }
        }
    }
}
