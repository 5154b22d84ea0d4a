// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Shapes
import Tavik

// An indeterminate circular spinner filling its box (give it width and height).
// A fixed arc turned by a RotationAnimator: the path is built once, the turning runs in the
// scene graph, and the animation stops whenever the spinner is not visible.
// objectName: "sizedLoader" unless the caller names it.
Item {
    id: root
    objectName: "sizedLoader"

    /// Arc colour; the theme's accent unless given (the scheme's primary would vanish on the
    /// dark page background).
    property color color: CurrentTheme.accent
    property real strokeWidth: CurrentTheme.spinnerStroke
    /// Whether the arc is turning (false while hidden).
    readonly property bool running: spin.running

    implicitWidth: 36
    implicitHeight: 36

    Shape {
        id: arc
        anchors.centerIn: parent
        width: Math.min(root.width, root.height)
        height: width
        // Curves are flattened by the renderer; no multisampling needed for a thin stroke.
        ShapePath {
            strokeColor: root.color
            strokeWidth: root.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: arc.width / 2
                centerY: arc.height / 2
                radiusX: Math.max(0, (arc.width - root.strokeWidth) / 2)
                radiusY: radiusX
                startAngle: -90
                sweepAngle: 270
            }
        }

        RotationAnimator on rotation {
            id: spin
            from: 0
            to: 360
            duration: CurrentTheme.spinnerTurnDuration
            loops: Animation.Infinite
            running: root.visible && root.width > 0 && root.height > 0
        }
    }
}
