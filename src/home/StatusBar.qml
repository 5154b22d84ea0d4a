// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// The status bar: network, watch and scale indicators. While the scale transmits it opens one
// weighing dialog at a time (the rule lives in StatusBarState).
Row {
    id: bar
    objectName: "statusBar"

    property real screenWidth: Window.width
    property real screenHeight: Window.height
    readonly property alias statusBarState: barState

    readonly property real diameter: screenHeight / 15
    readonly property real gap: screenHeight * 0.03

    StatusBarState {
        id: barState
        objectName: "statusBarState"
        onOpenMeasuringDialog: Qt.callLater(bar.openMeasuringDialog)
    }

    // The dialog's type comes through Pages, so that it loads after the first frame, and on its
    // own: when it cannot be made the message bar says so.
    function openMeasuringDialog() {
        const weighing = Pages.request(Pages.WeighingDialog)
        const dialog = weighing ? weighing.createObject(bar, {
            screenWidth: Qt.binding(() => bar.screenWidth),
            screenHeight: Qt.binding(() => bar.screenHeight)
        }) : null
        if (!dialog) {
            barState.measuringDialogClosed()
            return
        }
        dialog.closed.connect(function() {
            // At shutdown the dialog closes while the bar destroys its children, after its
            // state: it is going already, and destroy() on it is an error.
            if (!barState)
                return
            barState.measuringDialogClosed()
            dialog.destroy()
        })
        dialog.open()
    }

    StatusIndicator {
        objectName: "networkIndicator"
        diameter: bar.diameter
        statusState: barState.wifiStatus
        iconCode: barState.wifiIcon
    }
    Item { width: bar.gap; height: 1 }
    StatusIndicator {
        objectName: "watchIndicator"
        diameter: bar.diameter
        statusState: barState.watchStatus
        iconCode: "\ue334"
    }
    Item { width: bar.gap; height: 1 }
    StatusIndicator {
        objectName: "scaleIndicator"
        diameter: bar.diameter
        statusState: barState.scaleStatus
        iconCode: "\uf039"
    }
    Item { width: bar.gap; height: 1 }
}
