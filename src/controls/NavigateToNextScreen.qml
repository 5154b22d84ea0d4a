// SPDX-License-Identifier: GPL-3.0-or-later
pragma Singleton
import QtQuick

// Opens a page as a new full-screen page on the root's page stack; the page below stays
// alive. The root hands its StackView over once it has made it (NavigateToNextScreen.stack =
// pageStack), and sets makeStack to make it at once when a page opens before that; the root
// also offers the same as navigateToNextScreen(page, properties).
// `page` is a Component, a URL or an Item, as StackView.push takes it.
QtObject {
    // An Item here: naming StackView would load Qt Quick Controls before the first frame.
    property Item stack: null
    property var makeStack: null

    /// The page stack, made now if the root has not made it yet; null without a root.
    function pageStack() {
        if (!stack && typeof makeStack === "function")
            makeStack()
        return stack
    }

    function push(page, properties) {
        const target = pageStack()
        if (!target) {
            console.warn("navigateToNextScreen: no page stack")
            return null
        }
        return properties === undefined ? target.push(page) : target.push(page, properties)
    }
}
