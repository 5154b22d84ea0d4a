// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// A centred row of exactly five round dots, used as a progress display: dot i (from 0) takes
// `color` when i < count, else light grey. Dot size is screenWidth / 48.
// Size convention: screenWidth defaults to the window width (Window.width); set it to scale
// from something else.
// objectNames: "loadingDots" (root), "loadingDot0" … "loadingDot4".
Item {
    id: root
    objectName: "loadingDots"

    property int count: 0
    property color color: CurrentTheme.accent
    property real screenWidth: Window.width

    readonly property real dotSize: screenWidth / 48
    readonly property color idleColor: CurrentTheme.loadingDotIdle

    implicitWidth: dots.implicitWidth
    implicitHeight: dots.implicitHeight

    Row {
        id: dots
        anchors.centerIn: parent
        spacing: root.dotSize / 2
        Repeater {
            model: 5
            Rectangle {
                required property int index
                objectName: "loadingDot" + index
                width: root.dotSize
                height: root.dotSize
                radius: width / 2
                color: index < root.count ? root.color : root.idleColor
            }
        }
    }
}
