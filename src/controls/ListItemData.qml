// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Tavik

// A full-width light grey row of rowHeight, followed by a 10-unit gap before the next row.
// Left: optional icon (size 28) and the title, with the subtitle (size 15) under it; both are
// elided at the right when too long.
// Right, the first that applies:
//   1. no trailing value (trailingText and trailingElement both unset): a 28 by 28 spinner;
//   2. trailingText set: that text, dark grey, size 20, semi-bold; a text too long to stand
//      beside the title goes under it (at most two lines, the rest elided), never over it;
//   3. otherwise: trailingElement (a Component, e.g. an icon).
// Tap: runs `callBack` (a function) and emits clicked(); without a callBack the row is disabled.
// objectNames: "listItemData" (root, unless the caller names it), "listItemDataBody",
// "listItemDataIcon", "listItemDataTitle", "listItemDataSubtitle", "listItemDataSpinner",
// "listItemDataTrailingText", "listItemDataTrailingElement".
Item {
    id: root
    objectName: "listItemData"

    property var callBack: null
    property string title: ""
    /// Trailing text; undefined or null means none.
    property var trailingText: undefined
    property Component trailingElement: null
    property real fontSize: CurrentTheme.dataRowFontSize
    property int fontWeight: 600
    property real rowHeight: CurrentTheme.dataRowHeight
    /// Glyph of the Material Icons font; empty for none.
    property string iconCode: ""
    property string subtitle: ""

    readonly property bool tappable: typeof callBack === "function"
    readonly property bool hasTrailingText: trailingText !== undefined && trailingText !== null
    readonly property bool busy: !hasTrailingText && trailingElement === null
    readonly property alias pressed: body.pressed
    // Width the title keeps however long the trailing text is: all of a short title, at least
    // 45 % of the row for a long one.
    readonly property real titleReserve: Math.min(titles.implicitWidth, content.width * 0.45)
    /// The trailing text is too long to stand beside the title: it goes under it instead.
    readonly property bool trailingBelow: hasTrailingText
        && trailing.implicitWidth > content.width - titleReserve - grid.columnSpacing
                                    - (icon.visible ? icon.implicitWidth + grid.columnSpacing : 0)

    signal clicked()

    implicitWidth: body.implicitWidth
    implicitHeight: rowHeight + CurrentTheme.dataRowGap

    TapButton {
        id: body
        objectName: "listItemDataBody"
        width: parent.width
        height: root.rowHeight
        implicitWidth: grid.implicitWidth + 2 * 24
        enabled: root.tappable
        Accessible.name: root.title
        onClicked: {
            if (root.tappable)
                root.callBack()
            root.clicked()
        }

        Rectangle {
            anchors.fill: parent
            radius: CurrentTheme.rowRadius
            color: body.pressed ? CurrentTheme.rowPressedBackground : CurrentTheme.rowBackground
        }
        // Columns: icon, title, trailing part. A trailing text too long for its column moves
        // to a second row under the title.
        Item {
            id: content
            anchors.fill: parent
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            GridLayout {
                id: grid
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                columns: 3
                columnSpacing: 16
                rowSpacing: 4
                PlainText {
                    id: icon
                    Layout.row: 0
                    Layout.column: 0
                    Layout.rowSpan: root.trailingBelow ? 2 : 1
                    objectName: "listItemDataIcon"
                    visible: root.iconCode.length > 0
                    text: root.iconCode
                    color: CurrentTheme.mutedTextOnLight
                    font.family: CurrentTheme.iconFontFamily
                    font.pixelSize: CurrentTheme.rowIconSize
                }
                ColumnLayout {
                    id: titles
                    Layout.row: 0
                    Layout.column: 1
                    Layout.fillWidth: true
                    Layout.minimumWidth: root.titleReserve
                    spacing: 2
                    PlainText {
                        objectName: "listItemDataTitle"
                        Layout.fillWidth: true
                        text: root.title
                        color: CurrentTheme.mutedTextOnLight
                        font.pixelSize: root.fontSize
                        font.weight: root.fontWeight
                        elide: Text.ElideRight
                    }
                    PlainText {
                        objectName: "listItemDataSubtitle"
                        Layout.fillWidth: true
                        visible: root.subtitle.length > 0
                        text: root.subtitle
                        color: CurrentTheme.mutedTextOnLight
                        font.pixelSize: CurrentTheme.rowSubtitleSize
                        elide: Text.ElideRight
                    }
                }
                SizedLoader {
                    objectName: "listItemDataSpinner"
                    Layout.row: 0
                    Layout.column: 2
                    visible: root.busy
                    Layout.preferredWidth: CurrentTheme.rowIconSize
                    Layout.preferredHeight: CurrentTheme.rowIconSize
                }
                PlainText {
                    id: trailing
                    objectName: "listItemDataTrailingText"
                    visible: root.hasTrailingText
                    // Values come from other programs and can be of any length: one that does not
                    // fit beside the title goes under it, on at most two lines, never over it.
                    Layout.row: root.trailingBelow ? 1 : 0
                    Layout.column: root.trailingBelow ? 1 : 2
                    Layout.columnSpan: root.trailingBelow ? 2 : 1
                    Layout.fillWidth: root.trailingBelow
                    Layout.alignment: root.trailingBelow ? Qt.AlignLeft | Qt.AlignTop : Qt.AlignRight | Qt.AlignVCenter
                    text: root.hasTrailingText ? TextForm.of(root.trailingText) : ""
                    color: CurrentTheme.mutedTextOnLight
                    font.pixelSize: CurrentTheme.rowTrailingSize
                    font.weight: Font.DemiBold
                    wrapMode: root.trailingBelow ? Text.WrapAtWordBoundaryOrAnywhere : Text.NoWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Loader {
                    objectName: "listItemDataTrailingElement"
                    Layout.row: 0
                    Layout.column: 2
                    active: !root.hasTrailingText && root.trailingElement !== null
                    visible: active
                    sourceComponent: root.trailingElement
                }
            }
        }
    }
}
