// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Reply.h"

#include <QList>
#include <QString>
#include <optional>

#include <nlohmann/json.hpp>

struct StringExtension {
    // First character upper case, every following one lower case.
    static QString capitalize(const QString &text);
};

// One answer option of a question.
struct Choices {
    std::optional<QString> icon;
    std::optional<QString> color;
    bool selected = false; // marked on the response page
    QString label;         // also the key the grading file scores this answer under
    std::optional<QString> next;

    // Fails when the object breaks the format (a required member missing or a member of the
    // wrong JSON type); the error names the member.
    static Reply<Choices> fromJson(const nlohmann::ordered_json &json);
    QString toString() const;
};

// One question of the running survey.
struct Question {
    QString question;
    QString type;
    std::optional<QString> next;
    QList<Choices> choices;
    std::optional<QList<double>> limits; // present: several answers, [lower, upper]
    int selectedCount = 0;               // options marked on the response page
    std::optional<nlohmann::ordered_json> meta;

    // Fails as Choices::fromJson does, for the question or any of its options. A follow-up
    // question drops the "In the last 7 days, " lead-in (it was asked about in the survey
    // before) and is recapitalised.
    static Reply<Question> fromJson(const nlohmann::ordered_json &json, bool isFollowup = false);

    QString getSymptom() const;
    bool isMultiple() const { return limits.has_value(); }
    // The whole question is laid out without emoji when its first option has none.
    bool isTextOnly() const { return choices.isEmpty() || !choices.first().icon.has_value(); }
    QString toString() const;

    // Two questions are the same question when their texts are equal.
    bool operator==(const Question &other) const { return question == other.question; }
};
