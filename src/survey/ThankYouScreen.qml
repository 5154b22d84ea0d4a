// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Tavik

// The survey's last page. "Finish", or 15 seconds without it, returns to the home screen by
// closing every page above the first. Grading has already stored the due dates. The 15 seconds
// count from the first frame that shows the page (ThankYouScreenState).
// objectNames: "thankYouScreen", "thankYouState", "thankYouText", "thankYouFinish".
Rectangle {
    id: page
    objectName: "thankYouScreen"
    color: CurrentTheme.background

    readonly property real screenWidth: width
    readonly property real screenHeight: height
    /// The SurveyFlow that opened this page (it leads nowhere from here).
    property var flow: null

    function goHome() {
        thankYouState.finish()
        const stack = page.StackView.view
        if (stack)
            stack.pop(null)
    }

    ThankYouScreenState {
        id: thankYouState
        objectName: "thankYouState"
        onTimedOut: page.goHome()
    }
    // Activating: the page has just become visible, at the start of its entry transition.
    StackView.onActivating: thankYouState.showing(page.Window.window)
    StackView.onActivated: thankYouState.showing(page.Window.window)

    Column {
        anchors.left: parent.left
        anchors.leftMargin: page.screenWidth / 2.8
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter

        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "\ue8dc"
            color: CurrentTheme.accent
            font.family: CurrentTheme.iconFontFamily
            font.pixelSize: page.screenHeight / 5
        }
        PlainText {
            objectName: "thankYouText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Thank You"
            color: CurrentTheme.onBackground
            font.pixelSize: page.screenHeight / 10
        }
        Item {
            width: 1
            height: page.screenHeight / 10
        }
        Rectangle {
            objectName: "thankYouFinish"
            anchors.horizontalCenter: parent.horizontalCenter
            width: page.screenWidth / 6
            height: page.screenHeight / 10
            radius: 5
            color: CurrentTheme.accent
            PlainText {
                anchors.centerIn: parent
                text: "Finish"
                color: CurrentTheme.onColour
                font.pixelSize: page.screenHeight / 20
            }
            TapButton {
                anchors.fill: parent
                onClicked: page.goHome()
            }
        }
    }
}
