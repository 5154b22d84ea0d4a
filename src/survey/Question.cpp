// SPDX-License-Identifier: GPL-3.0-or-later
#include "Question.h"

#include <QStringList>

namespace {

using Json = nlohmann::ordered_json;

QString text(const Json &value) { return QString::fromStdString(value.get<std::string>()); }

const Json *member(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QString requiredString(const Json &object, const char *key, const char *what)
{
    const Json *value = member(object, key);
    if (!value)
        throw SurveyFormatError(std::string(what) + " has no \"" + key + "\"");
    if (!value->is_string())
        throw SurveyFormatError(std::string(what) + " member \"" + key + "\" is not a string");
    return text(*value);
}

std::optional<QString> optionalString(const Json &object, const char *key, const char *what)
{
    const Json *value = member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw SurveyFormatError(std::string(what) + " member \"" + key + "\" is neither a string nor null");
    return text(*value);
}

QString orNull(const std::optional<QString> &value) { return value ? *value : QStringLiteral("null"); }

} // namespace

QString StringExtension::capitalize(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1).toLower();
}

Choices Choices::fromJson(const Json &json)
{
    if (!json.is_object())
        throw SurveyFormatError("an option is not an object");
    Choices c;
    c.icon = optionalString(json, "icon", "option");
    c.color = optionalString(json, "color", "option");
    c.label = requiredString(json, "label", "option");
    c.next = optionalString(json, "next", "option");
    return c;
}

QString Choices::toString() const
{
    return QStringLiteral("icon: ") + orNull(icon) + QStringLiteral(",color: ") + orNull(color)
        + QStringLiteral(",label: ") + label + QStringLiteral(", next: ") + orNull(next);
}

Question Question::fromJson(const Json &json, bool isFollowup)
{
    if (!json.is_object())
        throw SurveyFormatError("a question is not an object");
    Question q;
    q.question = requiredString(json, "question", "question");
    if (isFollowup)
        q.question = StringExtension::capitalize(q.question.remove(QStringLiteral("In the last 7 days, ")));
    q.type = requiredString(json, "type", "question");
    q.next = optionalString(json, "next", "question");

    const Json *options = member(json, "options");
    if (!options)
        throw SurveyFormatError("question has no \"options\"");
    if (!options->is_array() || options->empty())
        throw SurveyFormatError("question member \"options\" is not a non-empty array");
    for (const Json &option : *options)
        q.choices.append(Choices::fromJson(option));

    if (const Json *limits = member(json, "limits"); limits && !limits->is_null()) {
        if (!limits->is_array() || limits->size() != 2 || !(*limits)[0].is_number() || !(*limits)[1].is_number())
            throw SurveyFormatError("question member \"limits\" is not an array of two numbers");
        q.limits = QList<double>{(*limits)[0].get<double>(), (*limits)[1].get<double>()};
    }

    if (const Json *meta = member(json, "meta"); meta && !meta->is_null()) {
        if (!meta->is_object())
            throw SurveyFormatError("question member \"meta\" is not an object");
        if (const Json *symptom = member(*meta, "symptom"); symptom && !symptom->is_null() && !symptom->is_string())
            throw SurveyFormatError("question meta member \"symptom\" is not a string");
        q.meta = *meta;
    }
    return q;
}

QString Question::getSymptom() const
{
    if (!meta)
        return {};
    const auto it = meta->find("symptom");
    if (it == meta->end() || !it->is_string())
        return {};
    return text(*it);
}

QString Question::toString() const
{
    QStringList options;
    for (const Choices &c : choices)
        options << c.toString();
    QString limitsText = QStringLiteral("null");
    if (limits) {
        QStringList numbers;
        for (double n : *limits)
            numbers << QString::number(n);
        limitsText = QLatin1Char('[') + numbers.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return QStringLiteral("question: ") + question + QStringLiteral(",type: ") + type
        + QStringLiteral(",next: ") + orNull(next) + QStringLiteral(", choices: [")
        + options.join(QStringLiteral(", ")) + QStringLiteral("], limits: ") + limitsText;
}
