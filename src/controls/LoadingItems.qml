// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// The busy display of a page whose list is still loading: a 100 by 100 spinner with stroke
// width 8, centred in whatever space the caller gives (e.g. anchors.fill: parent).
// objectNames: "loadingItems" (root), "loadingItemsSpinner" (the spinner).
Item {
    id: root
    objectName: "loadingItems"
    implicitWidth: CurrentTheme.loadingItemsSize
    implicitHeight: CurrentTheme.loadingItemsSize

    SizedLoader {
        objectName: "loadingItemsSpinner"
        anchors.centerIn: parent
        width: CurrentTheme.loadingItemsSize
        height: CurrentTheme.loadingItemsSize
        strokeWidth: CurrentTheme.loadingItemsStroke
    }
}
