pragma Singleton
import QtQuick
import Tavik

// The targets of the settings menu, each a sub-page with the entry's label as heading. They
// live as long as the engine, so the navigator's record of past pages never outlives them.
//
// Wi-Fi hook: when src/settings/WifiWidget.qml is part of the module, the "Wifi" entry shows a
// WifiWidget; until then it shows a placeholder page.
QtObject {
    id: pages

    readonly property Component wifiPage: {
        const c = Qt.createComponent("WifiWidget.qml")
        return c.status === Component.Ready ? c : wifiPlaceholder
    }

    readonly property Component wifiPlaceholder: Component {
        Item {
            objectName: "wifiPlaceholder"
            Text {
                anchors.centerIn: parent
                text: "Wi-Fi settings are not available yet"
                color: CurrentTheme.onBackground
                font.pixelSize: 20
            }
        }
    }

    readonly property Component biosensor: Component {
        SettingsWidget {
            heading: "Biosensor"
            page: Component { DevicesWidget { deviceType: DevicesWidgetState.Biosensor } }
        }
    }
    readonly property Component scale: Component {
        SettingsWidget {
            heading: "Scale"
            page: Component { DevicesWidget { deviceType: DevicesWidgetState.Scale } }
        }
    }
    readonly property Component wifi: Component {
        SettingsWidget {
            heading: "Wifi"
            page: pages.wifiPage
        }
    }
    readonly property Component power: Component {
        SettingsWidget {
            heading: "Power"
            page: Component { PowerWidget {} }
        }
    }
    readonly property Component about: Component {
        SettingsWidget {
            heading: "About"
            page: Component { AboutWidget {} }
        }
    }
}
