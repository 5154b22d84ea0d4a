// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// One of a page's views, faded in when `shown` and out when not; hidden and ignoring taps
// while out. Give it its size (e.g. anchors.fill: parent).
// objectName: "fading" unless the caller names it.
Item {
    objectName: "fading"

    property bool shown: false

    opacity: shown ? 1 : 0
    visible: opacity > 0
    enabled: shown
    Behavior on opacity { NumberAnimation { duration: CurrentTheme.viewFadeDuration } }
}
