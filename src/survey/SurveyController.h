// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "survey/Question.h"
#include "survey/SurveyDates.h"
#include "survey/SurveyGrading.h"
#include "core/Reply.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <variant>

#include <nlohmann/json.hpp>

class QQmlEngine;
class QJSEngine;

// Runs one symptom survey at a time: loads the questions file, keeps the questions the survey
// has grown so far with their answers, inserts and removes follow-up questions as answers
// change, and grades the answers when the last question has been answered.
class SurveyController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// Index of the question on screen.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentQuestionChanged)
    /// The question on screen as plain values: question, type, symptom, multiple, lower, upper,
    /// textOnly, selectedCount and choices (icon, hasIcon, label, selected). Empty without one.
    Q_PROPERTY(QVariantMap currentQuestion READ currentQuestionMap NOTIFY currentQuestionChanged)
    /// Per option of the question on screen, whether it is marked selected. Changes without
    /// currentQuestion changing, so the option buttons are not rebuilt on every tap.
    Q_PROPERTY(QVariantList currentMarks READ currentMarks NOTIFY currentMarksChanged)
public:
    using Json = nlohmann::ordered_json;
    // answers[k]: the chosen option index, or the chosen indexes of a question with limits.
    using Answer = SurveyAnswer;

    enum class StartOutcome { OpenPage, NothingToAsk, Unavailable };

    static const char kQuestionsFile[];
    static const char kGradingFile[];

    // Not default-constructible on purpose: QML must take the process-wide one from create().
    SurveyController(QString questionsFile, QString gradingFile, FairBit fairBit = systemFairBit,
                     QObject *parent = nullptr);

    // The process-wide controller every survey reuses.
    static SurveyController &instance();
    static SurveyController *create(QQmlEngine *, QJSEngine *);

    void setFairBit(FairBit fairBit) { m_fairBit = std::move(fairBit); }

    const QList<Question> &questions() const { return m_questions; }
    const QList<Answer> &answers() const { return m_answers; }
    int currentIndex() const { return m_currentIndex; }
    // A grading is still writing its results.
    bool grading() const { return m_gradingRuns > 0; }

    // The record on screen, for the response page to mark its selection on; null without one.
    Question *currentQuestionRecord();
    // Announces marks changed on the current record.
    void marksChanged() { Q_EMIT currentMarksChanged(); }
    QVariantList currentMarks() const;

    // Resets and builds the first questions. done(false) when the questions file cannot be read
    // or decoded, or a normal survey has no usable "Opening". Completes on a later loop turn.
    void init(bool crucial, QObject *ctx = nullptr, std::function<void(bool ok)> done = {});

    // Null: the survey is over and grading has been started.
    const Question *getNextQuestion();
    // Null when already at the first question.
    const Question *getPreviousQuestion();
    std::optional<QList<int>> getCurrentAnswers() const;
    // The single answer stored for the current question, if any.
    std::optional<int> currentSingleAnswer() const;

    void insertAnswer(int option);
    void insertAnswers(const QList<int> &selection);
    bool checkIfAnswerChanged(int option);
    bool checkIfNewAnswer(const QList<int> &selection);
    void deleteCascading(QList<int> toDelete, int start);

    // Grades the answers per symptom and stores the crucial symptoms and the next due dates.
    // Works on a copy of the survey taken at the call, so a new survey may start meanwhile.
    void gradeSurvey(QObject *ctx = nullptr, std::function<void()> done = {});
    bool showWatchDialog() const;

    // The tile action: checks the questions file, clears the mode's due date, initialises and
    // tells whether a question page must open. An unusable questions file leaves the due date.
    void startSurvey(bool crucial, QObject *ctx, std::function<void(StartOutcome)> done);

    QVariantMap currentQuestionMap() const;

    /// QML entry of the home screen's tiles: calls done with "open" (open the first question
    /// page), "empty" (a follow-up with nothing to ask; stay home) or "unavailable" (tell the
    /// user; stay home).
    Q_INVOKABLE void startSurvey(bool crucial, const QJSValue &done);
    /// Moves back one question; false at the first.
    Q_INVOKABLE bool movePrevious() { return getPreviousQuestion() != nullptr; }

Q_SIGNALS:
    void currentQuestionChanged();
    void currentMarksChanged();

private:
    Reply<Json> loadQuestionsFile() const;
    std::optional<Question> buildQuestion(const QString &identifier, bool isFollowup) const;
    // The question an option leads to; nothing without "next" or when it cannot be built.
    std::optional<Question> followUpOf(const Choices &choice) const;
    void finishInit(int generation, QObject *ctx, bool hadCtx, std::function<void(bool)> done, bool ok);

    QList<Question> m_questions;
    QList<Answer> m_answers;
    std::optional<Json> m_symptomsJSON;
    int m_currentIndex = 0;
    bool m_crucial = false;

    QString m_questionsFile;
    QString m_gradingFile;
    FairBit m_fairBit;
    int m_generation = 0; // a newer init drops the completion of an older one
    int m_gradingRuns = 0;
};
