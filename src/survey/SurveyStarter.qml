// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Tavik

// Starts a survey from a home screen tile: create it as a child of the home page and call
// start(crucial). SurveyStarterState decides what follows; this item opens the first question
// page above the home page, or tells the user the survey cannot run, and removes itself when
// done.
Item {
    id: starter
    objectName: "surveyStarter"

    /// The page stack to open the survey on; by default the one holding the parent page.
    property StackView stack: parent && parent.StackView ? parent.StackView.view : null
    /// The SurveyFlow that opens the pages (an Item here: naming its type would load the
    /// survey's pages with the home screen).
    required property Item flow

    function start(crucial) {
        starterState.start(!!crucial)
    }

    SurveyStarterState {
        id: starterState
        onOpenFirstQuestion: starter.openFirstQuestion()
        onUnavailable: unavailableDialog.createObject(starter).open()
        onFinished: starter.destroy()
    }

    function openFirstQuestion() {
        const target = NavigateToNextScreen.pageStack() || stack
        if (target)
            flow.openFirst(target)
    }

    Component {
        id: unavailableDialog
        BetterAlertDialog {
            id: dialog
            objectName: "surveyUnavailableDialog"
            title: "Survey"
            message: "The survey is not available right now. Please try again later."
            iconCode: "\ue001"
            continueAction: function() { dialog.close() }
            closedAction: function() { starter.destroy() }
        }
    }
}
