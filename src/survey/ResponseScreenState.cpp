// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/ResponseScreenState.h"

#include "survey/SurveyController.h"

// Keeps the response page's selection in step with the survey: open restores it from the recorded
// answer, choicePressed changes it, and confirm hands it to the controller and advances. A mark
// exists twice, as the selected flag on the question's option and as an index in
// m_selectedChoices, so both must change together. Call open whenever the page shows another
// question; otherwise the list still holds indexes for the previous one.
ResponseScreenState::ResponseScreenState(QObject *parent)
    : QObject(parent)
{
}

void ResponseScreenState::setController(SurveyController *controller)
{
    m_controller = controller;
}

QString ResponseScreenState::nextColorRole() const
{
    return hasSelection() ? QStringLiteral("accent") : QStringLiteral("surveyNextIdle");
}

SurveyController &ResponseScreenState::controller() const
{
    // The pointer also turns null when the set controller is destroyed, and the process-wide one
    // then takes over.
    return m_controller ? *m_controller : SurveyController::instance();
}

void ResponseScreenState::open()
{
    SurveyController &c = controller();
    Question *question = c.currentQuestionRecord();
    m_selectedChoices.clear();
    if (question) {
        // The flags live on the record and survive a page change, so they are cleared before the
        // recorded answer is applied.
        for (Choices &choice : question->choices)
            choice.selected = false;
        if (question->isMultiple()) {
            if (const auto stored = c.getCurrentAnswers())
                m_selectedChoices = *stored;
        } else if (const auto stored = c.currentSingleAnswer()) {
            m_selectedChoices = {*stored};
        }
        for (int i : std::as_const(m_selectedChoices)) {
            if (i >= 0 && i < question->choices.size())
                question->choices[i].selected = true;
        }
        // With no recorded answer this also resets the count to 0.
        if (question->isMultiple())
            question->selectedCount = int(m_selectedChoices.size());
    }
    c.marksChanged();
    Q_EMIT selectionChanged();
}

void ResponseScreenState::choicePressed(int option)
{
    SurveyController &c = controller();
    Question *question = c.currentQuestionRecord();
    if (!question || option < 0 || option >= question->choices.size())
        return;
    Choices &pressed = question->choices[option];

    // A single choice replaces the earlier one, and tapping the marked option again leaves it
    // marked.
    if (!question->isMultiple()) {
        for (Choices &choice : question->choices)
            choice.selected = false;
        m_selectedChoices = {option};
        pressed.selected = true;
    } else {
        const double lower = question->limits->at(0);
        const double upper = question->limits->at(1);
        if (pressed.selected) {
            // Below the lower limit a marked option stays marked: taking it away would leave
            // fewer than the question needs.
            if (question->selectedCount >= lower) {
                pressed.selected = false;
                --question->selectedCount;
                m_selectedChoices.removeOne(option);
            }
        } else if (question->selectedCount < upper) {
            pressed.selected = true;
            ++question->selectedCount;
            m_selectedChoices.append(option);
        } else {
            Q_EMIT messageRequested(QStringLiteral("Wrong amount of answers selected"));
            return;
        }
    }
    c.marksChanged();
    Q_EMIT selectionChanged();
}

ResponseScreenState::Outcome ResponseScreenState::confirm()
{
    if (m_selectedChoices.isEmpty()) {
        Q_EMIT messageRequested(QStringLiteral("Choose an option"));
        return Stay;
    }
    SurveyController &c = controller();
    const Question *question = c.currentQuestionRecord();
    if (!question)
        return ThankYou;
    // Recording must come before getNextQuestion, because it may insert the follow-up that becomes
    // the next question. It may also change the question list, so the question pointer is not used
    // afterwards.
    if (question->isMultiple())
        c.insertAnswers(m_selectedChoices);
    else
        c.insertAnswer(m_selectedChoices.first());
    // Without a next question this call has already started the grading; the recorded answers stay
    // in place for showWatchDialog.
    if (c.getNextQuestion())
        return NextQuestion;
    return c.showWatchDialog() ? MonitoringOffer : ThankYou;
}
