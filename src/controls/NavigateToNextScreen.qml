// SPDX-License-Identifier: GPL-3.0-or-later
pragma Singleton
import QtQuick
import QtQuick.Controls.Basic

// Opens a page as a new full-screen page on the root's page stack; the page below stays
// alive. The root window hands its StackView over at start (NavigateToNextScreen.stack =
// pageStack); the root also offers the same as navigateToNextScreen(page, properties).
// `page` is a Component, a URL or an Item, as StackView.push takes it.
QtObject {
    property StackView stack: null

    function push(page, properties) {
        if (!stack) {
            console.warn("navigateToNextScreen: no page stack")
            return null
        }
        return properties === undefined ? stack.push(page) : stack.push(page, properties)
    }
}
