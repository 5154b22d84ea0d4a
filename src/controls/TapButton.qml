// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// The base of the buttons on the home screen's first frame: a tappable item with a pressed
// state, drawn entirely by the button built on it. Qt Quick Controls' AbstractButton would load
// that module before the first frame (see TavikShell.qml); the buttons of the other pages,
// which load it anyway, keep AbstractButton.
// clicked() fires when a press is released over the button; `pressed` holds while a finger is
// down on it. A disabled button takes no taps.
Item {
    id: root

    /// Whether a finger is down on the button.
    readonly property bool pressed: area.containsPress

    signal clicked()

    Accessible.role: Accessible.Button

    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: root.clicked()
    }
}
