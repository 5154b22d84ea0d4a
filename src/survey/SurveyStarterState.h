// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "survey/SurveyController.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// What a tap on a lit survey tile leads to: the survey controller is started in the tile's
// mode, and its outcome becomes one step for the view: open the first question, stay home, or
// tell the user the survey cannot run. The view removes the starter when finished() comes.
class SurveyStarterState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
public:
    enum Step { OpenFirstQuestion, StayHome, TellUnavailable };
    Q_ENUM(Step)

    explicit SurveyStarterState(QObject *parent = nullptr);

    // The controller to start; the process-wide one unless set.
    void setController(SurveyController *controller) { m_controller = controller; }

    static Step stepFor(SurveyController::StartOutcome outcome);

    /// Starts the survey (crucial: a follow-up survey); answers with one of the signals below.
    Q_INVOKABLE void start(bool crucial);

Q_SIGNALS:
    /// Open the first question page above the home screen, then finish.
    void openFirstQuestion();
    /// The questions cannot be read: tell the user; finish once that message has closed.
    void unavailable();
    /// Nothing more to do: the starter may go.
    void finished();

private:
    QPointer<SurveyController> m_controller;
};
