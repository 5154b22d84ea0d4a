// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/Question.h"

#include <QFile>
#include <QSet>
#include <QtTest>

using Json = nlohmann::ordered_json;

namespace {

// Throws on text that is not JSON, so the malformed questions below must be valid JSON with the
// wrong shape; otherwise the test would stop before it reaches the decoder.
Json parse(const QByteArray &text) { return Json::parse(text.constData(), text.constData() + text.size()); }

// Gives a null value if the resource can't be opened, which the callers' is_object() check turns
// into a failure. Broken JSON throws instead.
Json readAsset(const QString &name)
{
    QFile file(QStringLiteral(":/qt/qml/Tavik/assets/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return parse(file.readAll());
}

// Looks up a score without lookupScore: the number of labels picks the table, then each label goes
// one level down. Two labels, say "Moderate" and "Getting worse", start at "double" and end at the
// number under the second label. Takes one to three labels; any other count would index past
// levels. The level itself must exist, as at() throws if it does not.
std::optional<int> score(const Json &grading, const QStringList &labels)
{
    static const char *const levels[] = {"single", "double", "triple"};
    const Json *node = &grading.at(levels[labels.size() - 1]);
    for (const QString &label : labels) {
        // Tested before at() below, which would throw on a missing label or on a number reached
        // too early.
        if (!node->is_object() || !node->contains(label.toStdString()))
            return std::nullopt;
        node = &node->at(label.toStdString());
    }
    // A path that ends on a table, a text or a fraction has no score, so a path that is too short
    // shows up as missing.
    if (!node->is_number_integer())
        return std::nullopt;
    return node->get<int>();
}

} // namespace

// Tests how questions are decoded from JSON and then whether the two shipped files fit together.
// The first slots feed Question::fromJson and Choices::fromJson small texts, malformed or with
// optional members left out, and look at the reply. The last slot decodes the whole questions
// file, follows its links from option to option and looks up a score for the labels on each path
// of a symptom. It relies on the decoding that the earlier slots check in detail, so when several
// fail, start with those.
class TestSurveyModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rejectsMalformedQuestions_data()
    {
        QTest::addColumn<QByteArray>("json");
        // The valid remainder of a question, without braces, so that a row using it has just the
        // one fault it names.
        const QByteArray ok = R"("type":"t","options":[{"label":"a"}])";
        QTest::newRow("no question") << QByteArray(R"({"type":"t","options":[{"label":"a"}]})");
        QTest::newRow("question not text") << QByteArray(R"({"question":3,)" + ok + "}");
        QTest::newRow("no type") << QByteArray(R"({"question":"q","options":[{"label":"a"}]})");
        // A null is refused for a required member, while decodesOptionalMembers accepts it for
        // limits and meta.
        QTest::newRow("type null") << QByteArray(R"({"question":"q","type":null,"options":[{"label":"a"}]})");
        QTest::newRow("no options") << QByteArray(R"({"question":"q","type":"t"})");
        QTest::newRow("options empty") << QByteArray(R"({"question":"q","type":"t","options":[]})");
        QTest::newRow("options an object") << QByteArray(R"({"question":"q","type":"t","options":{"label":"a"}})");
        QTest::newRow("option not an object") << QByteArray(R"({"question":"q","type":"t","options":["a"]})");
        QTest::newRow("option without label") << QByteArray(R"({"question":"q","type":"t","options":[{"icon":"x"}]})");
        QTest::newRow("label a number") << QByteArray(R"({"question":"q","type":"t","options":[{"label":1}]})");
        // Optional members may be absent, but one that is present with the wrong type makes the
        // whole question fail.
        QTest::newRow("icon a number") << QByteArray(R"({"question":"q","type":"t","options":[{"label":"a","icon":1}]})");
        QTest::newRow("option next a list") << QByteArray(R"({"question":"q","type":"t","options":[{"label":"a","next":[]}]})");
        QTest::newRow("next a number") << QByteArray(R"({"question":"q","next":2,)" + ok + "}");
        QTest::newRow("limits a text") << QByteArray(R"({"question":"q","limits":"1,2",)" + ok + "}");
        // Limits need both a lower and an upper number; code such as the walk over the shipped
        // file reads positions 0 and 1 directly.
        QTest::newRow("limits of one") << QByteArray(R"({"question":"q","limits":[1],)" + ok + "}");
        QTest::newRow("limits of texts") << QByteArray(R"({"question":"q","limits":["1","2"],)" + ok + "}");
        QTest::newRow("meta a text") << QByteArray(R"({"question":"q","meta":"cough",)" + ok + "}");
        QTest::newRow("symptom a number") << QByteArray(R"({"question":"q","meta":{"symptom":1},)" + ok + "}");
        QTest::newRow("not an object") << QByteArray(R"(["q"])");
    }
    void rejectsMalformedQuestions()
    {
        QFETCH(QByteArray, json);
        const Reply<Question> q = Question::fromJson(parse(json));
        // A wrong shape is reported through the reply and not by an exception, and the error text
        // must say something.
        QVERIFY(!q.ok);
        QVERIFY(!q.error.isEmpty());
    }

    void decodesOptionalMembers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QString>("symptom");
        // An empty text means that toString() is not compared in that row.
        QTest::addColumn<QString>("text");
        const QByteArray opts = R"("type":"t","options":[{"label":"a"}])";
        QTest::newRow("no limits, no meta") << QByteArray(R"({"question":"q",)" + opts + "}") << false << QString()
                                            << "question: q,type: t,next: null, choices: [icon: null,color: null,label: a, next: null], limits: null";
        // A null member counts as absent: the question takes one answer and has no symptom.
        QTest::newRow("null limits, null meta") << QByteArray(R"({"question":"q","limits":null,"meta":null,)" + opts + "}")
                                                << false << QString() << QString();
        // Has each optional member set on the question and the first option, while the second
        // option has just a label. The expected text thus shows both forms, with "null" printed
        // for what is absent.
        QTest::newRow("limits and symptom") << QByteArray(R"({"question":"q","next":"n","limits":[1,2],"meta":{"symptom":"cough"},"type":"t",)"
                                                          R"("options":[{"icon":"😀","color":"red","label":"a","next":"b"},{"label":"c"}]})")
                                            << true << "cough"
                                            << "question: q,type: t,next: n, choices: [icon: 😀,color: red,label: a, next: b, "
                                               "icon: null,color: null,label: c, next: null], limits: [1, 2]";
        QTest::newRow("meta without symptom") << QByteArray(R"({"question":"q","meta":{"other":1},)" + opts + "}") << false
                                              << QString() << QString();
        QTest::newRow("unknown members ignored") << QByteArray(R"({"question":"q","extra":[1],)" + opts + "}") << false
                                                 << QString() << QString();
    }
    void decodesOptionalMembers()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, multiple);
        QFETCH(QString, symptom);
        QFETCH(QString, text);
        const Reply<Question> built = Question::fromJson(parse(json));
        QVERIFY2(built.ok, qPrintable(built.error));
        const Question &q = built.value;
        QCOMPARE(q.isMultiple(), multiple);
        QCOMPARE(q.getSymptom(), symptom);
        // A freshly decoded question has nothing selected, whatever its limits are.
        QCOMPARE(q.selectedCount, 0);
        if (!text.isEmpty())
            QCOMPARE(q.toString(), text);
    }

    void optionWithOnlyALabel()
    {
        // Absent members must stay unset and not become empty texts: the tests for a following
        // question and for an icon ask whether there is a value.
        const Choices c = Choices::fromJson(parse(R"({"label":"Yes"})")).value;
        QCOMPARE(c.label, QStringLiteral("Yes"));
        QVERIFY(!c.icon && !c.color && !c.next);
        QVERIFY(!c.selected);
    }

    void preparesFollowupText_data()
    {
        QTest::addColumn<QString>("fileText");
        QTest::addColumn<bool>("isFollowup");
        QTest::addColumn<QString>("expected");
        QTest::newRow("normal keeps the text") << "In the last 7 days, did you have Fever?" << false
                                               << "In the last 7 days, did you have Fever?";
        // Dropping the lead-in leaves "did you have Fever?". Capitalizing then raises the first
        // letter and lowers the rest, which is why "Fever" turns into "fever".
        QTest::newRow("follow-up drops the lead-in") << "In the last 7 days, did you have Fever?" << true
                                                     << "Did you have fever?";
        // Both copies of the lead-in go, not just the first.
        QTest::newRow("lead-in twice") << "In the last 7 days, In the last 7 days, how often?" << true << "How often?";
        // The capitalization does not depend on a lead-in being found; follow-up mode alone brings
        // it about.
        QTest::newRow("no lead-in") << "how OFTEN?" << true << "How often?";
    }
    void preparesFollowupText()
    {
        QFETCH(QString, fileText);
        QFETCH(bool, isFollowup);
        QFETCH(QString, expected);
        Json json = parse(R"({"type":"t","options":[{"label":"a"}]})");
        // The text is set on the parsed object, so a row can hold any characters without escaping
        // them for JSON.
        json["question"] = fileText.toStdString();
        QCOMPARE(Question::fromJson(json, isFollowup).value.question, expected);
    }

    void capitalize()
    {
        QCOMPARE(StringExtension::capitalize(QString()), QString());
        QCOMPARE(StringExtension::capitalize(QStringLiteral("a")), QStringLiteral("A"));
        // Not just the first letter changes: the rest is lowered, including the start of later
        // words, so names lose their capital.
        QCOMPARE(StringExtension::capitalize(QStringLiteral("hELLO Berlin")), QStringLiteral("Hello berlin"));
    }

    void equalityFollowsTheQuestionText()
    {
        const Question a = Question::fromJson(parse(R"({"question":"q","type":"t","options":[{"label":"a"}]})")).value;
        // Differs from a in type, limits and options but has the same text, so it must still be
        // equal. The next one differs in the text alone and must not be.
        const Question b = Question::fromJson(parse(R"({"question":"q","type":"u","limits":[1,2],"options":[{"label":"b"},{"label":"c"}]})")).value;
        const Question c = Question::fromJson(parse(R"({"question":"r","type":"t","options":[{"label":"a"}]})")).value;
        QVERIFY(a == b);
        QVERIFY(!(a == c));
    }

    // Walks the shipped questions file: every link resolves, and every label sequence that the
    // questions of one symptom can produce has a score.
    void shippedFilesAreComplete()
    {
        const Json questions = readAsset(QStringLiteral("questions.json"));
        const Json grading = readAsset(QStringLiteral("survey_grading.json"));
        QVERIFY(questions.is_object());
        QVERIFY(grading.is_object());

        QMap<QString, Question> byId;
        for (const auto &[id, value] : questions.items()) {
            const Reply<Question> normal = Question::fromJson(value);
            // Follow-up mode rewrites the text, so both modes must decode. The map below keeps the
            // normal one, as the walk needs just labels, links and symptoms, not the question
            // text.
            const Reply<Question> followUp = Question::fromJson(value, true);
            QVERIFY2(normal.ok, qPrintable(QString::fromStdString(id) + ": " + normal.error));
            QVERIFY2(followUp.ok, qPrintable(QString::fromStdString(id) + ": " + followUp.error));
            byId.insert(QString::fromStdString(id), normal.value);
        }
        // Comes before byId["Opening"], because operator[] on the map would add an empty question
        // under a missing id.
        QVERIFY(byId.contains("Opening"));
        const Question &opening = byId["Opening"];
        QVERIFY(!opening.isMultiple());
        QVERIFY(opening.getSymptom().isEmpty());
        QVERIFY(opening.choices.size() >= 5);
        for (const Choices &c : opening.choices)
            QVERIFY(c.icon);

        QSet<QString> symptoms;
        bool anyMultiple = false, anyTextOnly = false, anyCrucial = false;
        int deepest = 0;
        for (auto it = byId.cbegin(); it != byId.cend(); ++it) {
            const Question &q = it.value();
            // The order matters: limits is optional and is read only once isMultiple() has said
            // that it is there.
            anyMultiple |= q.isMultiple() && q.limits->at(0) <= q.limits->at(1);
            anyTextOnly |= q.isTextOnly();
            if (!q.getSymptom().isEmpty()) {
                symptoms << q.getSymptom();
                // The score tables are keyed by one label per question, so a symptom's question
                // can't take several answers.
                QVERIFY2(!q.isMultiple(), qPrintable(it.key()));
            }
            for (const Choices &c : q.choices) {
                if (!c.next)
                    continue;
                // Must come before the lookup of the linked question below, which would otherwise
                // insert an empty one for an unknown id and change the map during the loop.
                QVERIFY2(byId.contains(*c.next), qPrintable(it.key() + " -> " + *c.next));
                // A symptom's chain stays with its symptom, so its labels are exactly one path.
                if (!q.getSymptom().isEmpty())
                    QCOMPARE(byId[*c.next].getSymptom(), q.getSymptom());
            }
        }
        // The loop above would also pass if the file had no such question, so at least one of each
        // kind is required.
        QVERIFY(anyMultiple);
        QVERIFY(anyTextOnly);

        // Entries of a symptom: its follow-up question, and every question of it that a question
        // without that symptom leads to.
        QList<QString> entries;
        for (const QString &s : std::as_const(symptoms)) {
            // The id of a follow-up question is put together from the symptom and "-1", so a
            // symptom "cough" needs a question "cough-1".
            QVERIFY2(byId.contains(s + "-1"), qPrintable(s));
            entries << s + "-1";
        }
        for (auto it = byId.cbegin(); it != byId.cend(); ++it) {
            for (const Choices &c : it.value().choices) {
                // The link is tested first, since an option without one has no question to look
                // at. The same entry may be found more than once; that just repeats the walk.
                if (c.next && !byId[*c.next].getSymptom().isEmpty() && it.value().getSymptom().isEmpty())
                    entries << *c.next;
            }
        }
        // Goes through the options depth first. labels is passed by value, so each branch has its
        // own path. It has to be a std::function captured by reference, because the lambda calls
        // itself by that name.
        std::function<void(const QString &, QStringList)> walk = [&](const QString &id, QStringList labels) {
            // The first question comes with 0 labels, the second with 1 and the third with 2, so 3
            // labels mean a fourth question. This keeps score() within its tables and also ends
            // the recursion if links form a circle.
            QVERIFY2(labels.size() < 3, qPrintable(id + " is a fourth question of its symptom"));
            for (const Choices &c : byId[id].choices) {
                const QStringList path = labels + QStringList{c.label};
                // An option that leads on has no score of its own yet; the lookup waits until the
                // path ends.
                if (c.next) {
                    walk(*c.next, path);
                    continue;
                }
                deepest = std::max(deepest, int(path.size()));
                const auto value = score(grading, path);
                // On failure this leaves the lambda, not the test, and it guards the use of *value
                // below.
                QVERIFY2(value, qPrintable("no score for " + id + ": " + path.join(" / ")));
                anyCrucial |= *value > 1;
            }
        };
        for (const QString &entry : std::as_const(entries)) {
            walk(entry, {});
            // A failed check inside walk returns just from walk, so the test has to ask for the
            // failure and stop here itself.
            if (QTest::currentTestFailed())
                return;
        }
        // Some path must be three labels long, which shows that the walk really reached the
        // "triple" table.
        QCOMPARE(deepest, 3);
        // Above 1 is the crucial threshold, so at least one path through the shipped files must be
        // able to cross it.
        QVERIFY(anyCrucial);
    }
};

QTEST_GUILESS_MAIN(TestSurveyModel)
#include "test_survey_model.moc"
