// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Tavik

// Starts a survey from a home screen tile: create it as a child of the home page and call
// start(crucial). Opens the first question page above the home page when there is one to ask,
// tells the user when the survey cannot be run, and removes itself when done.
Item {
    id: starter
    objectName: "surveyStarter"

    /// The page stack to open the survey on; by default the one holding the parent page.
    property StackView stack: parent && parent.StackView ? parent.StackView.view : null

    function start(crucial) {
        SurveyController.startSurvey(!!crucial, function(outcome) {
            if (outcome === "open")
                starter.openFirstQuestion()
            else if (outcome === "unavailable")
                starter.showUnavailable()
            if (outcome !== "unavailable")
                starter.destroy()
        })
    }

    function openFirstQuestion() {
        if (NavigateToNextScreen.stack)
            NavigateToNextScreen.push(Qt.resolvedUrl("QuestionScreen.qml"))
        else if (stack)
            stack.push(Qt.resolvedUrl("QuestionScreen.qml"))
    }

    function showUnavailable() {
        const component = Qt.createComponent("qrc:/qt/qml/Tavik/src/controls/BetterAlertDialog.qml")
        if (component.status !== Component.Ready) {
            starter.destroy()
            return
        }
        const dialog = component.createObject(starter, {
            objectName: "surveyUnavailableDialog",
            title: "Survey",
            message: "The survey is not available right now. Please try again later.",
            iconCode: "\ue001",
            continueAction: function() { dialog.close() },
            closedAction: function() { starter.destroy() }
        })
        dialog.open()
    }
}
