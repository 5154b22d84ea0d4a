// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavik

// A settings page: a small "Settings" label (on sub-pages only, its space kept on the menu so
// that the heading stays put), the heading, and below them `page`, or the menu without one.
// objectNames: "settingsLabel", "settingsHeading", "settingsMenu", "settingsEntry0".."settingsEntry5",
// "settingsPage" (the area holding the page or the menu).
Item {
    id: root

    /// The page shown under the heading; null shows the settings menu.
    property Component page: null
    /// The page's initial properties.
    property var pageProperties: ({})
    property string heading: ""
    readonly property bool isSubPage: page !== null
    readonly property real screenHeight: Window.height

    SettingsMenuState { id: menu }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 0

        PlainText {
            objectName: "settingsLabel"
            text: "Settings"
            opacity: root.isSubPage ? 0.7 : 0
            color: CurrentTheme.onBackground
            font.weight: Font.DemiBold
            font.pixelSize: Math.max(1, root.screenHeight * 0.03)
        }
        PlainText {
            objectName: "settingsHeading"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.heading
            color: CurrentTheme.onBackground
            font.weight: Font.DemiBold
            font.pixelSize: Math.max(1, root.screenHeight * 0.07)
            elide: Text.ElideRight
        }
        Item {
            id: pageArea
            objectName: "settingsPage"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }

    // Made with its initial properties (a pairing page's device type), which a Loader cannot
    // give a component.
    Component.onCompleted: {
        const content = root.page !== null ? root.page : menuComponent
        content.createObject(pageArea, Object.assign({
            width: Qt.binding(() => pageArea.width),
            height: Qt.binding(() => pageArea.height)
        }, root.page !== null ? root.pageProperties : {}))
    }

    Component {
        id: menuComponent
        ListView {
            objectName: "settingsMenu"
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            header: Item { width: 1; height: 40 }
            model: menu.entries
            delegate: ListItemButton {
                required property var modelData
                required property int index
                objectName: "settingsEntry" + index
                width: ListView.view.width
                iconCode: modelData.icon
                label: modelData.label
                callBack: function () { menu.select(index) }
            }
        }
    }
}
