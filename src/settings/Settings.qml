// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// The settings menu page.
SettingsWidget {
    objectName: "settingsMenuPage"
    heading: "Settings"
}
