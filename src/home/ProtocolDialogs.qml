// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// The home screen's protocol monitoring dialogs, one Component each. The home screen makes this
// once, at the first of them, through Pages: named in the home screen, these types and Qt Quick
// Controls would load before its first frame.
QtObject {
    id: dialogs

    required property Item page
    required property HomeScreenState home

    readonly property Component protocolRunning: Component {
        BetterAlertDialog {
            id: dialog
            objectName: "protocolRunningDialog"
            title: "Protocol Monitoring \nRunning"
            message: "Your 48 hour health monitoring is running. Make sure have the watch on until the countdown is running"
            iconCode: "\ue334"
            screenWidth: dialogs.page.width
            screenHeight: dialogs.page.height
            continueAction: function() { dialog.close() }
        }
    }

    readonly property Component protocolComplete: Component {
        BetterAlertDialog {
            id: dialog
            objectName: "protocolCompleteDialog"
            title: "Protocol Monitoring \nComplete"
            message: "Congratulations! you have successfully completed the 48 hour health monitoring. You can now remove your watch."
            iconCode: "\ue334"
            screenWidth: dialogs.page.width
            screenHeight: dialogs.page.height
            continueAction: function() { dialog.close() }
        }
    }

    readonly property Component protocolOffer: Component {
        WtachDialog {
            id: dialog
            objectName: "protocolOffer"
            screenWidth: dialogs.page.width
            screenHeight: dialogs.page.height
            laterAction: function() { dialog.close() }
            startAction: function() { dialogs.home.startProtocolFromOffer(); dialog.close() }
        }
    }
}
