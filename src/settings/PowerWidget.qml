// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Tavik

// The power page: "Reboot" and "Shutdown", each five seconds after the tap.
// objectNames: "powerWidget", "powerReboot", "powerShutdown".
Item {
    id: root
    objectName: "powerWidget"

    PowerWidgetState { id: power }

    Column {
        anchors.fill: parent
        anchors.topMargin: 40
        ListItemButton {
            objectName: "powerReboot"
            width: parent.width
            iconCode: "\uf053"
            label: "Reboot"
            callBack: function () { power.reboot() }
        }
        ListItemButton {
            objectName: "powerShutdown"
            width: parent.width
            iconCode: "\ue8ac"
            label: "Shutdown"
            callBack: function () { power.shutdown() }
        }
    }
}
