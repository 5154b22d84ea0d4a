// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Tavik

// The root of the interface: one full-screen window with a page stack whose bottom page, the
// home screen, lives as long as the process.
ApplicationWindow {
    id: root
    objectName: "tavikShell"
    title: "Tavik Shell"
    visible: true
    // Full screen on the device (eglfs/linuxfb ignore the size); on a desktop a window sized
    // from the screen.
    width: Math.min(Screen.width, 1280)
    height: Math.min(Screen.height, 800)
    visibility: Qt.platform.pluginName === "eglfs" || Qt.platform.pluginName === "linuxfb"
                ? Window.FullScreen : Window.Windowed
    color: CurrentTheme.background
    font.family: "DejaVu Sans"

    palette.window: CurrentTheme.background
    palette.windowText: CurrentTheme.onBackground
    palette.base: CurrentTheme.surface
    palette.text: CurrentTheme.onBackground
    palette.button: CurrentTheme.primary
    palette.buttonText: CurrentTheme.onBackground
    palette.highlight: CurrentTheme.accent
    palette.highlightedText: CurrentTheme.onBackground

    Connections {
        target: CurrentTheme
        function onThemeChanged() { Diagnostics.print("Theme changed.") }
    }

    // Pushes page (a Component, URL or Item) as a new full-screen page; the page below stays.
    function navigateToNextScreen(page, properties) {
        return NavigateToNextScreen.push(page, properties)
    }

    StackView {
        id: pageStack
        objectName: "pageStack"
        anchors.fill: parent
        initialItem: HomeScreen {}
        Component.onCompleted: NavigateToNextScreen.stack = pageStack
    }

    MessageBarHost {}
}
