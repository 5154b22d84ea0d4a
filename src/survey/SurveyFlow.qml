// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Tavik

// The survey's pages, its starter and the moves between them. The home screen keeps one for the
// process and starts each survey with start(); every page it opens gets it as `flow` and asks it
// for the next page, so that no page names another.
Item {
    id: flow
    objectName: "surveyFlow"
    visible: false

    /// Starts a survey (crucial: a follow-up) from homePage, above which its pages open.
    function start(homePage, crucial) {
        const made = starter.createObject(homePage, { flow: flow })
        if (made)
            made.start(crucial)
    }
    /// Opens the first question page on stack.
    function openFirst(stack) {
        return stack.push(questionPage, { flow: flow })
    }
    /// Replaces page by the current question.
    function showQuestion(page) {
        page.StackView.view.replace(page, questionPage, { flow: flow })
    }
    /// Replaces page by the options of the current question.
    function showResponses(page) {
        page.StackView.view.replace(page, responsePage, { flow: flow })
    }
    /// Replaces page by the thank-you page.
    function showThankYou(page) {
        page.StackView.view.replace(page, thankYouPage, { flow: flow })
    }

    Component { id: starter; SurveyStarter {} }
    Component { id: questionPage; QuestionScreen {} }
    Component { id: responsePage; ResponseScreen {} }
    Component { id: thankYouPage; ThankYouScreen {} }
}
