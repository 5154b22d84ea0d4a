// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// The base of every button of the shell: a tappable item with a pressed state, drawn
// entirely by what is built on it (its children lie above the touch area, which they let
// through). clicked() fires when a press is released over the button, however long it was
// held; `pressed` holds while a finger is down on it and over it. Every finger is its own
// tap: a finger taps the button it lands on whatever other fingers rest on the screen, and a
// list that starts a flick under it takes the press away (see TapArea). A disabled button
// takes no taps. It never takes the keyboard focus, so a text field keeps it while its
// sheet's buttons are used.
// Qt Quick Controls' AbstractButton is not used: it would load that module before the home
// screen's first frame (see TavikShell.qml).
Item {
    id: root

    /// Whether a finger (or the mouse button) is down on the button and over it.
    readonly property bool pressed: area.pressed
    /// Whether a mouse pointer is over the button (for tooltips); only with hoverEnabled.
    readonly property bool hovered: area.hovered
    property alias hoverEnabled: area.hoverEnabled

    signal clicked()

    Accessible.role: Accessible.Button

    TapArea {
        id: area
        anchors.fill: parent
        onClicked: root.clicked()
    }
}
