// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// The floor the shell's start-up is measured against: one window, one text.
Window {
    width: 1280
    height: 800
    visible: true
    color: "#2f2f2f"
    Text {
        objectName: "floorText"
        anchors.centerIn: parent
        text: "12:00"
        color: "white"
        font.pixelSize: 120
    }
}
