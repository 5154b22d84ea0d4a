// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// The home screen's weigh-in prompt. The home screen makes this once, at the first weigh-in,
// through Pages: named in the home screen, its types and Qt Quick Controls would load before
// its first frame.
QtObject {
    id: dialogs

    required property Item page
    required property HomeScreenState home

    readonly property Component stepOnScale: Component {
        BetterAlertDialog {
            id: dialog
            objectName: "stepOnScaleDialog"
            title: "Step on Scale"
            message: "Kindly step on the connected scale when ready and complete the measurement."
            iconCode: "\uf039"
            screenWidth: dialogs.page.width
            screenHeight: dialogs.page.height
            continueAction: function() { dialogs.home.continueWeigh(); dialog.close() }
        }
    }
}
