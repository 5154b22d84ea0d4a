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

    function openMeasuringDialog() {
        const dialog = measuringDialog.createObject(bar)
        dialog.closed.connect(function() {
            // At shutdown the dialog closes after the bar's state has gone.
            if (barState)
                barState.measuringDialogClosed()
            dialog.destroy()
        })
        dialog.open()
    }

    Component {
        id: measuringDialog
        MeasuringWeightDialog {
            screenWidth: bar.screenWidth
            screenHeight: bar.screenHeight
        }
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
