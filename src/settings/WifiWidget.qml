// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavik

// The Wi-Fi page: "Wireless unavailable!" without a wireless device, else the lists
// ("Available" and "Saved" under a sliding selector) or the connected network with its
// details, "Forget Network" and "Disconnect". Changes of view and of list fade over 200 ms.
// The logic is in WifiState; this file lays out and forwards taps.
// objectNames: "wifiWidget", "wifiState", "wifiUnavailable", "wifiLists", "wifiPaired",
// "wifiSelector", "wifiSegmentAvailable", "wifiSegmentSaved", "wifiAvailableLoading",
// "wifiAvailableList", "wifiAvailableRow0".., "wifiSavedList", "wifiSavedRow0"..,
// "wifiNoSaved", "wifiPairedCard", "wifiPairedName", "wifiForgetButton", "wifiForgetLoader",
// "wifiPairedDetails", "wifiDisconnect", "wifiForgetDialog", "wifiForgetConfirm", and the
// password sheet (see WifiPassBottomSheet).
Item {
    id: root
    objectName: "wifiWidget"

    readonly property alias wifiState: wifi
    property var passSheet: null
    // Drops the sheet still being made, if any.
    property var cancelPendingSheet: null

    WifiState {
        id: wifi
        objectName: "wifiState"

        onPasswordRequested: function (ssid, reEnter) { root.openPasswordSheet(ssid, reEnter) }
        onPasswordSheetDone: {
            root.dropPendingSheet()
            if (root.passSheet)
                root.passSheet.close()
        }
        onForgetRequested: function (ssid) { root.openForgetDialog(ssid) }
    }

    Component.onDestruction: {
        wifi.stop()
        dropPendingSheet()
        if (passSheet) {
            passSheet.answered = true // the page is going: nothing to cancel
            passSheet.close()
        }
    }

    function openPasswordSheet(ssid, reEnter) {
        if (passSheet) {
            // Replaced by the new request, which the state already accounts for.
            passSheet.answered = true
            passSheet.close()
        }
        dropPendingSheet()
        // Made by incubation, a little at a time between frames: the on-screen keyboard inside
        // is large, and made at once its first showing held the screen for tens of milliseconds.
        let dropped = false
        const incubator = passSheetComponent.incubateObject(root, { ssid: ssid, reEnterPassword: reEnter }, Qt.Asynchronous)
        const made = function () {
            // A page that is leaving (its window already gone) has nothing to show it on.
            if (dropped || !root.Window.window) {
                incubator.object.destroy()
                return
            }
            cancelPendingSheet = null
            passSheet = incubator.object
            passSheet.open()
        }
        if (incubator.status === Component.Ready) {
            made()
            return
        }
        cancelPendingSheet = function () { dropped = true }
        incubator.onStatusChanged = function (status) {
            if (status === Component.Ready)
                made()
            else if (status === Component.Error && !dropped)
                cancelPendingSheet = null
        }
    }

    function dropPendingSheet() {
        if (cancelPendingSheet) {
            cancelPendingSheet()
            cancelPendingSheet = null
        }
    }

    function openForgetDialog(ssid) {
        const dialog = forgetDialogComponent.createObject(root, { ssid: ssid })
        dialog.open()
    }

    Component {
        id: passSheetComponent
        WifiPassBottomSheet {
            id: sheet
            destroyOnClose: true
            onConnectClicked: function (password) { wifi.submitPassword(password) }
            onCancelled: wifi.cancelPassword()
            onClosed: if (root.passSheet === sheet) root.passSheet = null
        }
    }

    Component {
        id: forgetDialogComponent
        AlertDialog {
            id: dialog
            objectName: "wifiForgetDialog"
            property string ssid: ""
            title: "Remove " + ssid
            message: "Are you sure you want to forget " + ssid
            destroyOnClose: true
            closedAction: function () { wifi.forgetDialogClosed() }
            actions: [
                SimpleButton {
                    objectName: "wifiForgetConfirm"
                    label: "Forget"
                    fontSize: 19
                    fontWeight: Font.Normal
                    callBack: function () {
                        wifi.confirmForget()
                        dialog.close()
                    }
                }
            ]
        }
    }

    component WifiIcon: Item {
        property bool secured: false
        implicitWidth: 34
        implicitHeight: 28
        PlainText {
            anchors.centerIn: parent
            // Full bars: the symbol does not follow the strength.
            text: parent.secured ? "\ue1d9" : "\ue1d8"
            color: CurrentTheme.mutedTextOnLight
            font.family: CurrentTheme.iconFontFamily
            font.pixelSize: CurrentTheme.rowIconSize
        }
    }

    Fading {
        objectName: "wifiUnavailable"
        anchors.fill: parent
        shown: wifi.view === WifiState.Unavailable
        PlainText {
            anchors.centerIn: parent
            text: "Wireless unavailable!"
            color: CurrentTheme.onBackground
            font.pixelSize: 24
            font.weight: Font.DemiBold
        }
    }

    Fading {
        objectName: "wifiLists"
        anchors.fill: parent
        shown: wifi.view === WifiState.Lists

        ColumnLayout {
            anchors.fill: parent
            anchors.topMargin: 10
            spacing: 20

            // Two segments; the white thumb slides to the selected one.
            Rectangle {
                id: selector
                objectName: "wifiSelector"
                Layout.alignment: Qt.AlignHCenter
                readonly property real segmentWidth: Math.min(350, (root.width - 8) / 2)
                implicitWidth: segmentWidth * 2 + 8
                implicitHeight: 56
                radius: 10
                color: CurrentTheme.rowBackground

                Rectangle {
                    x: 4 + wifi.menuIndex * selector.segmentWidth
                    y: 4
                    width: selector.segmentWidth
                    height: selector.height - 8
                    radius: 8
                    color: CurrentTheme.lightSurface
                    Behavior on x { NumberAnimation { duration: CurrentTheme.selectorSlideDuration; easing.type: Easing.OutCubic } }
                }
                Row {
                    x: 4
                    y: 4
                    Repeater {
                        model: ["Available", "Saved"]
                        TapButton {
                            required property string modelData
                            required property int index
                            objectName: index === 0 ? "wifiSegmentAvailable" : "wifiSegmentSaved"
                            width: selector.segmentWidth
                            height: selector.height - 8
                            onClicked: wifi.menuIndex = index
                            PlainText {
                                anchors.fill: parent
                                text: modelData
                                color: CurrentTheme.textOnLight
                                font.pixelSize: 22
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                Fading {
                    anchors.fill: parent
                    shown: wifi.menuIndex === 0
                    LoadingItems {
                        objectName: "wifiAvailableLoading"
                        anchors.fill: parent
                        visible: wifi.availableLoading
                    }
                    // Rows keep their delegates across refreshes: the model moves and updates
                    // them in place, so scrolling and a press survive a new scan.
                    ListView {
                        objectName: "wifiAvailableList"
                        anchors.fill: parent
                        visible: !wifi.availableLoading
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        // No current row: a list view moves an invisible highlight after its
                        // current row, a quarter second of frames each time a scan re-orders it.
                        currentIndex: -1
                        model: wifi.availableModel
                        delegate: ListItemData {
                            id: availableRow
                            required property int index
                            required property var model
                            readonly property string accessPoint: model.key
                            objectName: "wifiAvailableRow" + index
                            width: ListView.view.width
                            rowHeight: 90
                            fontWeight: Font.Normal
                            title: model.name
                            trailingElement: model.busy ? null : (model.secured ? securedIcon : openIcon)
                            callBack: model.tappable ? function () { wifi.selectAvailable(availableRow.accessPoint) } : null
                        }
                    }
                }

                Fading {
                    anchors.fill: parent
                    shown: wifi.menuIndex === 1
                    PlainText {
                        objectName: "wifiNoSaved"
                        anchors.centerIn: parent
                        visible: wifi.noSaved
                        text: "No saved networks"
                        color: CurrentTheme.onBackground
                        font.pixelSize: 22
                    }
                    ListView {
                        objectName: "wifiSavedList"
                        anchors.fill: parent
                        visible: !wifi.noSaved
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        currentIndex: -1
                        model: wifi.savedModel
                        delegate: ListItemData {
                            id: savedRow
                            required property int index
                            required property var model
                            readonly property string profile: model.key
                            objectName: "wifiSavedRow" + index
                            width: ListView.view.width
                            rowHeight: 90
                            fontWeight: Font.Normal
                            title: model.name
                            trailingElement: model.busy ? null : trashIcon
                            callBack: model.tappable ? function () { wifi.forgetSaved(savedRow.profile) } : null
                        }
                    }
                }
            }
        }
    }

    Fading {
        objectName: "wifiPaired"
        anchors.fill: parent
        shown: wifi.view === WifiState.Paired

        ColumnLayout {
            anchors.fill: parent
            anchors.topMargin: 10
            spacing: 20

            Rectangle {
                objectName: "wifiPairedCard"
                Layout.fillWidth: true
                implicitHeight: 80
                radius: CurrentTheme.rowRadius
                color: CurrentTheme.rowBackground
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 20
                    anchors.rightMargin: 8
                    spacing: 12
                    PlainText {
                        text: "\ue63e" // wifi
                        color: CurrentTheme.mutedTextOnLight
                        font.family: CurrentTheme.iconFontFamily
                        font.pixelSize: 30
                    }
                    PlainText {
                        objectName: "wifiPairedName"
                        Layout.fillWidth: true
                        text: wifi.pairedName
                        color: CurrentTheme.mutedTextOnLight
                        font.pixelSize: 24
                        font.weight: Font.DemiBold
                        elide: Text.ElideMiddle
                    }
                    Item {
                        Layout.alignment: Qt.AlignTop | Qt.AlignRight
                        implicitWidth: 48
                        implicitHeight: 48
                        TapButton {
                            objectName: "wifiForgetButton"
                            anchors.fill: parent
                            visible: !wifi.forgetting
                            enabled: !wifi.forgetting
                            hoverEnabled: true
                            ToolTip.visible: hovered
                            ToolTip.text: "Forget Network"
                            onClicked: wifi.forgetPaired()
                            PlainText {
                                anchors.fill: parent
                                text: "\ue872" // delete
                                color: CurrentTheme.mutedTextOnLight
                                font.family: CurrentTheme.iconFontFamily
                                font.pixelSize: CurrentTheme.rowIconSize
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                        SizedLoader {
                            objectName: "wifiForgetLoader"
                            anchors.centerIn: parent
                            width: 24
                            height: 24
                            visible: wifi.forgetting
                        }
                    }
                }
            }

            StatusList {
                objectName: "wifiPairedDetails"
                Layout.fillWidth: true
                Layout.fillHeight: true
                rows: wifi.pairedRows
            }

            ButtonWithLoading {
                objectName: "wifiDisconnect"
                Layout.fillWidth: true
                Layout.bottomMargin: 10
                busy: wifi.disconnecting
                enabled: wifi.canDisconnect
                callBack: function () { wifi.disconnectNetwork() }
            }
        }
    }

    Component {
        id: openIcon
        WifiIcon { secured: false }
    }
    Component {
        id: securedIcon
        WifiIcon { secured: true }
    }
    Component {
        id: trashIcon
        PlainText {
            text: "\ue872" // delete
            color: CurrentTheme.mutedTextOnLight
            font.family: CurrentTheme.iconFontFamily
            font.pixelSize: CurrentTheme.rowIconSize
        }
    }
}
