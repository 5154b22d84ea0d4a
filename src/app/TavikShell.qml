// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// The root of the interface: one full-screen window whose first page, the home screen, lives as
// long as the process. The first frame shows the home screen alone; the page stack (ShellFrame)
// and the message bar are made as soon as the other pages have compiled behind it, or at once
// when a page opens before that. Nothing here imports Qt Quick Controls, which would load
// before the first frame.
Window {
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

    HomeScreen {
        id: home
        // Sized by the window, not anchored: the page stack takes it over as its first page.
        width: root.width
        height: root.height
    }

    // The page stack and the message bar are documents of their own (Pages): made once the
    // later pages have compiled behind the first frame, or at once when a page or a message
    // comes before that. Either may be lost without the other.
    property Item frame: null
    property QtObject messageBar: null
    function makeFrame() {
        makeMessageBar()
        if (frame)
            return
        const stack = Pages.component(Pages.PageStack)
        if (stack && !frame)
            frame = stack.createObject(root.contentItem, { homeScreen: home })
    }
    function makeMessageBar() {
        if (!messageBar) {
            const bar = Pages.component(Pages.MessageBar)
            if (bar && !messageBar)
                messageBar = bar.createObject(root.contentItem)
        }
        return messageBar
    }
    Connections {
        target: Pages
        function onReadyChanged() { root.makeFrame() }
    }
    Connections {
        target: TransientMessages
        enabled: !root.messageBar
        function onMessageRequested(text, durationMs) {
            if (root.makeMessageBar())
                root.messageBar.showMessage(text, durationMs)
        }
    }
    Component.onCompleted: {
        NavigateToNextScreen.makeStack = makeFrame
        Pages.prepareAfterFirstFrame(root)
    }
}
