// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/SurveyGrading.h"

#include <algorithm>
#include <iterator>

// Turns a survey's questions and answers into scores and a decision on what to store, without
// touching files or preferences. Labels are first grouped by symptom, then each group is looked up
// in the grading tables, and the scores can be rendered as text. The order of the labels matters,
// because the lookup descends one nested table per label: "yes" then "days" reads double, yes,
// days.
QList<SymptomAnswers> collectSymptomAnswers(const QList<Question> &questions, const QList<SurveyAnswer> &answers)
{
    QList<SymptomAnswers> collected;
    for (qsizetype k = 0; k < questions.size() && k < answers.size(); ++k) {
        const QString symptom = questions[k].getSymptom();
        if (symptom.isEmpty())
            continue;
        // An answer holding a list of indexes gives null here, so questions with limits never add
        // labels to a score.
        const int *option = std::get_if<int>(&answers[k]);
        if (!option || *option < 0 || *option >= questions[k].choices.size())
            continue;
        const QString &label = questions[k].choices[*option].label;
        auto it = std::find_if(collected.begin(), collected.end(),
                               [&](const SymptomAnswers &entry) { return entry.symptom == symptom; });
        if (it == collected.end())
            collected.append({symptom, {label}});
        else
            it->labels << label;
    }
    return collected;
}

std::optional<int> lookupScore(const nlohmann::ordered_json &grading, const QStringList &labels)
{
    // The size less one indexes gradingLevels, so no labels or four would read outside the array.
    if (labels.isEmpty() || labels.size() > qsizetype(std::size(gradingLevels)) || !grading.is_object())
        return std::nullopt;
    const auto level = grading.find(gradingLevels[labels.size() - 1]);
    if (level == grading.end())
        return std::nullopt;
    const nlohmann::ordered_json *node = &*level;
    for (const QString &label : labels) {
        if (!node->is_object())
            return std::nullopt;
        const auto it = node->find(label.toStdString());
        if (it == node->end())
            return std::nullopt;
        node = &*it;
    }
    // A fraction, a text or a further table at the end of the path counts as no score.
    if (!node->is_number_integer())
        return std::nullopt;
    return node->get<int>();
}

SurveyGrade gradeAnswers(const nlohmann::ordered_json &grading, const QList<SymptomAnswers> &symptomAnswers,
                         const QStringList &knownCrucial, bool crucial)
{
    SurveyGrade grade;
    grade.crucialSymptoms = knownCrucial;
    for (const auto &[symptom, labels] : symptomAnswers) {
        SymptomScore entry{symptom, labels, 0, false};
        // With four or more labels unscored stays false; it marks failed lookups only.
        if (labels.size() <= qsizetype(std::size(gradingLevels))) {
            const auto found = lookupScore(grading, labels);
            entry.score = found.value_or(0);
            entry.unscored = !found;
        }
        grade.symptomScores.append(entry);
        // A symptom already known is neither added twice nor counted as new: cough known and
        // scoring 2 leaves newCrucialFound false.
        if (isCrucialScore(entry.score) && !grade.crucialSymptoms.contains(symptom)) {
            grade.crucialSymptoms << symptom;
            grade.newCrucialFound = true;
        }
    }
    grade.writesCrucialSymptoms = grade.newCrucialFound || crucial;
    grade.crucialDateZero = !grade.newCrucialFound;
    grade.setsSurveyDate = !crucial;
    return grade;
}

QString scoresText(const QList<SymptomScore> &scores)
{
    QStringList entries;
    for (const SymptomScore &s : scores)
        entries << s.symptom + QStringLiteral(": ") + QString::number(s.score);
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}
