// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "survey/Question.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include <nlohmann/json.hpp>

// Scoring a finished survey, apart from the files it comes from and the preferences it goes to.

// The answer stored for one question: the chosen option index, or the chosen indexes of a
// question with limits.
using SurveyAnswer = std::variant<int, QList<int>>;

// The labels answered about one symptom, in the order its questions stand in the survey.
struct SymptomAnswers {
    QString symptom;
    QStringList labels;
};

// Per symptom, in the order the symptoms are first met, the labels of the single answers given
// to the questions that carry it. Questions without a symptom or an answer do not count.
QList<SymptomAnswers> collectSymptomAnswers(const QList<Question> &questions, const QList<SurveyAnswer> &answers);

// The grading file's table for one, two and three answers about a symptom.
inline constexpr const char *gradingLevels[] = {"single", "double", "triple"};

// The grading file's integer for one to three labels, looked up level, label 1, label 2 ...;
// nothing when it has none (or for any other number of labels).
std::optional<int> lookupScore(const nlohmann::ordered_json &grading, const QStringList &labels);

// A score above 1 makes a symptom crucial.
constexpr bool isCrucialScore(int score) { return score > 1; }

struct SymptomScore {
    QString symptom;
    QStringList labels;
    int score = 0;
    // One to three labels the grading file has no integer for; scored 0.
    bool unscored = false;
};

// A graded survey: its scores and what it stores.
struct SurveyGrade {
    QList<SymptomScore> symptomScores; // in the order the symptoms were first met
    QStringList crucialSymptoms;       // the known ones, then the new ones in the order found
    bool newCrucialFound = false;

    // "crucial_symptoms" is written (then "crucial_symptoms_at") when a new crucial symptom was
    // found or after every follow-up survey; the follow-up date is 0 when nothing new was found.
    bool writesCrucialSymptoms = false;
    bool crucialDateZero = false;
    // A normal survey sets the next survey date.
    bool setsSurveyDate = false;
};

// Scores each symptom (four or more answers score 0) and extends knownCrucial, the crucial
// symptoms stored before: a normal survey passes the stored list, a follow-up survey (crucial)
// none, so that only the symptoms scoring above 1 again stay.
SurveyGrade gradeAnswers(const nlohmann::ordered_json &grading, const QList<SymptomAnswers> &symptomAnswers,
                         const QStringList &knownCrucial, bool crucial);

// "{cough: 2, fever: 0}"; "{}" without scores.
QString scoresText(const QList<SymptomScore> &scores);
