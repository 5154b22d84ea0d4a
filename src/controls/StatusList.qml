// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// A vertically scrolling list of status rows that do not react to taps. `rows` is an array of
// pairs { first: label, second: { first: icon glyph, second: value } }, each made by
// statusRow() (core/StatusRow.h); each row shows the label as title, the icon at the left and
// the value's text form at the right.
// objectNames: "statusList" (root, unless the caller names it), rows "statusRow0", "statusRow1", …
// (each a ListItemData, see its inner names).
ListView {
    id: root
    objectName: "statusList"

    property var rows: []

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: rows
    implicitHeight: contentHeight

    delegate: ListItemData {
        required property var modelData
        required property int index
        objectName: "statusRow" + index
        width: ListView.view.width
        title: modelData.first
        iconCode: modelData.second && modelData.second.first ? modelData.second.first : ""
        trailingText: TextForm.of(modelData.second ? modelData.second.second : undefined)
    }
}
