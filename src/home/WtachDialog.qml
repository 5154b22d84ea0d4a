// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tavik

// The 48-hour monitoring offer. A tap outside closes it without running either action;
// "Later" and "Start" run laterAction / startAction (functions) and emit later() / start(),
// and leave closing to the caller. Used by the home screen's protocol area and the survey's
// last screen.
// objectNames: "wtachDialog" (unless the caller names it), "wtachDialogTitle",
// "wtachDialogMessage", "wtachDialogLater", "wtachDialogStart".
Popup {
    id: dialog
    objectName: "wtachDialog"

    property var laterAction: null
    property var startAction: null
    property real screenWidth: parent ? parent.width : 0
    property real screenHeight: parent ? parent.height : 0

    signal later()
    signal start()

    parent: T.Overlay.overlay
    T.Overlay.modal: ModalDimmer {}
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    width: screenWidth / 3
    height: screenHeight / 2.4
    padding: 24

    background: Rectangle {
        radius: 8
        color: CurrentTheme.background
    }

    contentItem: Item {
        Row {
            id: header
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: "\ue334"
                color: CurrentTheme.accent
                font.family: CurrentTheme.iconFontFamily
                font.pixelSize: 34
            }
            PlainText {
                objectName: "wtachDialogTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: "48 Hour Health \nMonitoring"
                horizontalAlignment: Text.AlignHCenter
                color: CurrentTheme.accent
                font.pixelSize: 26
                font.bold: true
            }
        }
        PlainText {
            objectName: "wtachDialogMessage"
            anchors.top: header.bottom
            anchors.topMargin: 16
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: buttons.top
            anchors.bottomMargin: 12
            text: "Kindly wear your watch for the next 48 hours so we can assess your health. Please tap start once you have the wearable on."
            color: CurrentTheme.onBackground
            horizontalAlignment: Text.AlignJustify
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            font.pixelSize: 18
        }
        Item {
            id: buttons
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: later.height
            ThinButtonCapsule {
                id: later
                objectName: "wtachDialogLater"
                anchors.left: parent.left
                width: dialog.screenWidth / 10
                label: "Later"
                color: CurrentTheme.error
                screenHeight: dialog.screenHeight
                onClicked: {
                    if (typeof dialog.laterAction === "function")
                        dialog.laterAction()
                    dialog.later()
                }
            }
            ThinButtonCapsule {
                objectName: "wtachDialogStart"
                anchors.right: parent.right
                width: dialog.screenWidth / 10
                label: "Start"
                color: CurrentTheme.onSecondary
                screenHeight: dialog.screenHeight
                onClicked: {
                    if (typeof dialog.startAction === "function")
                        dialog.startAction()
                    dialog.start()
                }
            }
        }
    }
}
