// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/Question.h"

#include <QStringList>

namespace {

using Json = nlohmann::ordered_json;

// Reads question and option objects from JSON into Question and Choices values, and prints both as
// text for logs. A read runs from member through requiredString or optionalString into take, and
// the first breach of the format ends it with a failed Reply. Question::fromJson calls
// Choices::fromJson for its options, so one bad option fails the whole question. The type checks
// come before any conversion because get throws on a value of another type.
QString text(const Json &value) { return QString::fromStdString(value.get<std::string>()); }

// Answers null for an absent key, while a key holding JSON null gives a pointer to that null
// value; callers test for the two separately. The pointer leads into object and is good only while
// object lives unchanged.
const Json *member(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

Reply<QString> requiredString(const Json &object, const char *key, const char *what)
{
    const Json *value = member(object, key);
    if (!value)
        return Reply<QString>::failure(QStringLiteral("%1 has no \"%2\"").arg(QLatin1String(what), QLatin1String(key)));
    if (!value->is_string())
        return Reply<QString>::failure(QStringLiteral("%1 member \"%2\" is not a string").arg(QLatin1String(what), QLatin1String(key)));
    return Reply<QString>::success(text(*value));
}

// Absent and null both read as no value, so a file may write "next": null or leave it out. Any
// other type is an error and is not treated as missing.
Reply<std::optional<QString>> optionalString(const Json &object, const char *key, const char *what)
{
    using Result = Reply<std::optional<QString>>;
    const Json *value = member(object, key);
    if (!value || value->is_null())
        return Result::success(std::nullopt);
    if (!value->is_string())
        return Result::failure(QStringLiteral("%1 member \"%2\" is neither a string nor null").arg(QLatin1String(what), QLatin1String(key)));
    return Result::success(text(*value));
}

// Moves a read member into its field; on failure keeps the error and answers false, so that
// reads chained with || stop at the first failure.
template<typename T, typename Field>
bool take(Reply<T> read, Field &field, QString &error)
{
    if (!read.ok) {
        error = read.error;
        return false;
    }
    // The field is written on success only, so a failed read leaves it at its default.
    field = std::move(read.value);
    return true;
}

QString orNull(const std::optional<QString> &value) { return value ? *value : QStringLiteral("null"); }

} // namespace

QString StringExtension::capitalize(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Lower-casing covers the whole remainder, so "did You cough?" becomes "Did you cough?" and
    // capitals inside the text are lost.
    return text.left(1).toUpper() + text.mid(1).toLower();
}

Reply<Choices> Choices::fromJson(const Json &json)
{
    if (!json.is_object())
        return Reply<Choices>::failure(QStringLiteral("an option is not an object"));
    Choices c;
    QString error;
    // The order of the reads decides which error is reported when several members are wrong: here
    // icon comes first and next last.
    if (!take(optionalString(json, "icon", "option"), c.icon, error)
        || !take(optionalString(json, "color", "option"), c.color, error)
        || !take(requiredString(json, "label", "option"), c.label, error)
        || !take(optionalString(json, "next", "option"), c.next, error))
        return Reply<Choices>::failure(error);
    return Reply<Choices>::success(std::move(c));
}

QString Choices::toString() const
{
    return QStringLiteral("icon: ") + orNull(icon) + QStringLiteral(",color: ") + orNull(color)
        + QStringLiteral(",label: ") + label + QStringLiteral(", next: ") + orNull(next);
}

Reply<Question> Question::fromJson(const Json &json, bool isFollowup)
{
    using Result = Reply<Question>;
    if (!json.is_object())
        return Result::failure(QStringLiteral("a question is not an object"));
    Question q;
    QString error;
    if (!take(requiredString(json, "question", "question"), q.question, error)
        || !take(requiredString(json, "type", "question"), q.type, error)
        || !take(optionalString(json, "next", "question"), q.next, error))
        return Result::failure(error);
    // The lead-in is removed wherever it occurs, with exact case: "In the last 7 days, did you
    // cough?" becomes "Did you cough?". Since questions compare by text, a question must be
    // rebuilt with the same isFollowup to equal the one already in the survey.
    if (isFollowup)
        q.question = StringExtension::capitalize(q.question.remove(QStringLiteral("In the last 7 days, ")));

    const Json *options = member(json, "options");
    if (!options)
        return Result::failure(QStringLiteral("question has no \"options\""));
    if (!options->is_array() || options->empty())
        return Result::failure(QStringLiteral("question member \"options\" is not a non-empty array"));
    // Options keep their file order, because recorded answers are indexes into this list.
    for (const Json &option : *options) {
        auto choice = Choices::fromJson(option);
        if (!choice.ok)
            return Result::failure(choice.error);
        q.choices.append(std::move(choice.value));
    }

    // Absent or null limits make a single-choice question. Checking for exactly two numbers here
    // is what lets other code call at(0) and at(1) whenever limits is set; [1, 3] is stored as 1.0
    // and 3.0.
    if (const Json *limits = member(json, "limits"); limits && !limits->is_null()) {
        if (!limits->is_array() || limits->size() != 2 || !(*limits)[0].is_number() || !(*limits)[1].is_number())
            return Result::failure(QStringLiteral("question member \"limits\" is not an array of two numbers"));
        q.limits = QList<double>{(*limits)[0].get<double>(), (*limits)[1].get<double>()};
    }

    if (const Json *meta = member(json, "meta"); meta && !meta->is_null()) {
        if (!meta->is_object())
            return Result::failure(QStringLiteral("question member \"meta\" is not an object"));
        // A null symptom passes and later reads as an empty string from getSymptom.
        if (const Json *symptom = member(*meta, "symptom"); symptom && !symptom->is_null() && !symptom->is_string())
            return Result::failure(QStringLiteral("question meta member \"symptom\" is not a string"));
        q.meta = *meta;
    }
    return Result::success(std::move(q));
}

QString Question::getSymptom() const
{
    // No meta, no symptom and a null symptom all give the same empty string.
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
    // The marks, selectedCount and meta are left out of this text.
    return QStringLiteral("question: ") + question + QStringLiteral(",type: ") + type
        + QStringLiteral(",next: ") + orNull(next) + QStringLiteral(", choices: [")
        + options.join(QStringLiteral(", ")) + QStringLiteral("], limits: ") + limitsText;
}
