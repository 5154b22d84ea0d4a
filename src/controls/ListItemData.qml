import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavik

// A full-width light grey row of rowHeight, followed by a 10-unit gap before the next row.
// Left: optional icon (size 28) and the title, with the subtitle (size 15) under it.
// Right, the first that applies:
//   1. no trailing value (trailingText and trailingElement both unset): a 28 by 28 spinner;
//   2. trailingText set: that text, dark grey, size 20, semi-bold;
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
    property real fontSize: 25
    property int fontWeight: 600
    property real rowHeight: 120
    /// Glyph of the Material Icons font; empty for none.
    property string iconCode: ""
    property string subtitle: ""

    readonly property bool tappable: typeof callBack === "function"
    readonly property bool hasTrailingText: trailingText !== undefined && trailingText !== null
    readonly property bool busy: !hasTrailingText && trailingElement === null
    readonly property alias pressed: body.pressed

    signal clicked()

    implicitWidth: body.implicitWidth
    implicitHeight: rowHeight + 10

    AbstractButton {
        id: body
        objectName: "listItemDataBody"
        width: parent.width
        height: root.rowHeight
        enabled: root.tappable
        leftPadding: 24
        rightPadding: 24
        onClicked: {
            if (root.tappable)
                root.callBack()
            root.clicked()
        }

        background: Rectangle {
            radius: 5
            color: body.pressed ? "#FFD6D6D6" : "#FFEAEAEA"
        }
        contentItem: RowLayout {
            spacing: 16
            Text {
                objectName: "listItemDataIcon"
                visible: root.iconCode.length > 0
                text: root.iconCode
                color: "#FF626262"
                font.family: CurrentTheme.iconFontFamily
                font.pixelSize: 28
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "listItemDataTitle"
                    Layout.fillWidth: true
                    text: root.title
                    color: "#FF626262"
                    font.pixelSize: root.fontSize
                    font.weight: root.fontWeight
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "listItemDataSubtitle"
                    Layout.fillWidth: true
                    visible: root.subtitle.length > 0
                    text: root.subtitle
                    color: "#FF626262"
                    font.pixelSize: 15
                    elide: Text.ElideRight
                }
            }
            SizedLoader {
                objectName: "listItemDataSpinner"
                visible: root.busy
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
            }
            Text {
                objectName: "listItemDataTrailingText"
                visible: root.hasTrailingText
                text: root.hasTrailingText ? String(root.trailingText) : ""
                color: "#FF626262"
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            Loader {
                objectName: "listItemDataTrailingElement"
                active: !root.hasTrailingText && root.trailingElement !== null
                visible: active
                sourceComponent: root.trailingElement
            }
        }
    }
}
