import QtQuick
import Tavik

// The settings menu page.
SettingsWidget {
    objectName: "settingsMenuPage"
    heading: "Settings"
}
