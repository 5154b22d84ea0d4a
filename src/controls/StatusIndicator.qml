// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// A filled circle coloured by a StatusState, with an icon (Material Icons glyph) in white at
// half the diameter. Not tappable.
// objectNames: "statusIndicator" (root, unless the caller names it), "statusIndicatorIcon".
Rectangle {
    id: root
    objectName: "statusIndicator"

    property real diameter: 40
    /// One of StatusState.Good, Warning, Error, Empty.
    property int statusState: StatusState.Empty
    /// Glyph of the Material Icons font, e.g. "\ue63e".
    property string iconCode: ""

    width: diameter
    height: diameter
    radius: diameter / 2
    color: CurrentTheme.statusColor(statusState)

    PlainText {
        objectName: "statusIndicatorIcon"
        anchors.centerIn: parent
        text: root.iconCode
        color: CurrentTheme.onColour
        font.family: CurrentTheme.iconFontFamily
        font.pixelSize: root.diameter / 2
    }
}
