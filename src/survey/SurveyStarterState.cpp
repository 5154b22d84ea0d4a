// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/SurveyStarterState.h"

// Starts a survey and translates the controller's asynchronous outcome into signals for the view.
SurveyStarterState::SurveyStarterState(QObject *parent)
    : QObject(parent)
{
}

SurveyStarterState::Step SurveyStarterState::stepFor(SurveyController::StartOutcome outcome)
{
    switch (outcome) {
    case SurveyController::StartOutcome::OpenPage:
        return OpenFirstQuestion;
    case SurveyController::StartOutcome::NothingToAsk:
        return StayHome;
    case SurveyController::StartOutcome::Unavailable:
        return TellUnavailable;
    }
    // Reached only by a value outside the three enumerators, since each case returns.
    return StayHome;
}

void SurveyStarterState::start(bool crucial)
{
    // The pointer turns null when a controller set earlier is destroyed, and the process-wide one
    // takes over.
    SurveyController &controller = m_controller ? *m_controller : SurveyController::instance();
    controller.startSurvey(crucial, this, [this](SurveyController::StartOutcome outcome) {
        switch (stepFor(outcome)) {
        case OpenFirstQuestion:
            // Must precede finished(), on which the view removes this starter.
            Q_EMIT openFirstQuestion();
            Q_EMIT finished();
            break;
        case StayHome:
            Q_EMIT finished();
            break;
        case TellUnavailable:
            Q_EMIT unavailable();
            break;
        }
    });
}
