// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Tavik

// Shows the current question alone, before its options. "Previous" goes back one question (or
// leaves the survey from the first one); " Next" shows the options of this question.
// objectNames: "questionScreen", "questionSymptom", "questionText", "questionPrevious",
// "questionNext".
Rectangle {
    id: page
    objectName: "questionScreen"
    color: CurrentTheme.background

    readonly property real screenWidth: width
    readonly property real screenHeight: height
    readonly property var question: SurveyController.currentQuestion
    /// The SurveyFlow that opened this page.
    property var flow: null

    function previous() {
        const stack = page.StackView.view
        if (SurveyController.movePrevious())
            page.flow.showQuestion(page)
        else
            stack.pop() // from the first question: the survey ends without grading
    }

    function next() {
        page.flow.showResponses(page)
    }

    Rectangle {
        id: topBar
        width: parent.width
        height: page.screenHeight / 10
        color: CurrentTheme.background
        PlainText {
            objectName: "questionSymptom"
            anchors.left: parent.left
            anchors.leftMargin: page.screenWidth / 40
            anchors.verticalCenter: parent.verticalCenter
            text: page.question.symptom || ""
            color: CurrentTheme.tertiary
            font.pixelSize: page.screenHeight / 20
            font.weight: Font.DemiBold
        }
    }

    PlainText {
        objectName: "questionText"
        anchors.top: topBar.bottom
        anchors.topMargin: page.screenHeight / 10
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width * 0.85
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: page.question.question || ""
        color: CurrentTheme.onBackground
        font.pixelSize: page.screenHeight / 12
    }

    Item {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: page.screenHeight / 25
        height: page.screenHeight / 10

        SurveyNavButton {
            objectName: "questionPrevious"
            anchors.left: parent.left
            text: "Previous"
            screenWidth: page.screenWidth
            screenHeight: page.screenHeight
            onClicked: page.previous()
        }
        SurveyNavButton {
            objectName: "questionNext"
            anchors.right: parent.right
            text: " Next"
            forward: true
            screenWidth: page.screenWidth
            screenHeight: page.screenHeight
            onClicked: page.next()
        }
    }
}
