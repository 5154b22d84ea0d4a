// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/SurveyGrading.h"

#include <QFile>
#include <QtTest>

using Json = nlohmann::ordered_json;

namespace {

// Reads the grading table from the Qt resources. A file that can't be opened gives a null value,
// and text that can't be parsed gives a discarded one. Neither counts as an object, so the
// caller's is_object() check catches both.
Json shippedGrading()
{
    QFile file(QStringLiteral(":/qt/qml/Tavik/assets/survey_grading.json"));
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    // The bytes need a named owner here, because parse() below gets bare pointers into them.
    const QByteArray text = file.readAll();
    // The last argument turns exceptions off, so bad JSON comes back as a discarded value and
    // fails a check instead of throwing out of the test.
    return Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
}

// A small file with each way a lookup can miss: a label without an entry, a score where a
// table should be and a table where a score should be, a score that is not an integer.
const char kGrading[] = R"({
 "single": {"none": 0, "one": 1, "two": 2, "text": "2", "fraction": 1.5},
 "double": {"one": {"one": 1, "two": 2, "deeper": {"one": 3}}, "flat": 3},
 "triple": {"one": {"one": {"one": 1, "two": 2}}}
})";

// Parses anew on each call, so a test gets its own copy. Exceptions stay on here: a typo in
// kGrading throws instead of looking like a missed lookup.
Json fixture() { return Json::parse(kGrading); }

// "symptom:labels|..." as the collected answers, e.g. "s:one,two|t:two".
QList<SymptomAnswers> answersOf(const QString &text)
{
    QList<SymptomAnswers> out;
    // Skipping empty parts makes "" an empty list. Otherwise it would give one entry without a
    // colon, and parts[1] below would be out of range.
    for (const QString &entry : text.split('|', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(':');
        // An entry needs its colon. "s:one,two" becomes symptom "s" with the labels "one" and
        // "two", in that order, which is also the order of the lookup.
        out.append({parts[0], parts[1].split(',')});
    }
    return out;
}

// "s=2 t=0?" where "?" marks a symptom the file had no score for.
QString scoresOf(const SurveyGrade &grade)
{
    // Keeps the order of symptomScores, so a comparison with the result checks the order as well
    // as the values. No scores give an empty text.
    QStringList out;
    for (const SymptomScore &s : grade.symptomScores)
        out << s.symptom + '=' + QString::number(s.score) + (s.unscored ? "?" : "");
    return out.join(' ');
}

// Builds the question through Question::fromJson, so the tests get what the real decoder makes of
// it. The result is taken without looking at ok, so callers must pass at least one label: an empty
// options list is refused.
Question question(const QString &symptom, const QStringList &labels, bool multiple = false)
{
    Json json = {{"question", (symptom.isEmpty() ? QStringLiteral("plain") : symptom).toStdString()}, {"type", "t"}};
    // Set to an array up front, so that options is a list even before the first label is pushed.
    json["options"] = Json::array();
    for (const QString &label : labels)
        json["options"].push_back({{"label", label.toStdString()}});
    // Without a symptom the meta member is left out altogether, which is how a plain question
    // looks to the decoder.
    if (!symptom.isEmpty())
        json["meta"] = {{"symptom", symptom.toStdString()}};
    // The presence of limits is what makes a question take several answers; the two numbers are
    // the lower and the upper limit.
    if (multiple)
        json["limits"] = {1, 2};
    return Question::fromJson(json).value;
}

} // namespace

// Checks grading from both ends: lookupScore against the shipped table and a small fixture, then
// gradeAnswers, which turns symptoms with their labels into scores and a list of crucial symptoms.
// collectSymptomAnswers is tested as the step before that, making those labels out of questions
// and answers. Slots ending in _data supply the rows for the slot of the same name. The slots
// share no state, so they can run in any order.
class TestSurveyGrading : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The shipped file's three shapes, each looked up by as many labels as answers were given.
    void shippedFileShapes_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("score"); // -1: no score
        QTest::newRow("single") << QStringList{"Severe"} << 2;
        QTest::newRow("single, mild") << QStringList{"Mild"} << 1;
        QTest::newRow("double") << QStringList{"Moderate", "Getting worse"} << 2;
        QTest::newRow("double, better") << QStringList{"Mild", "Getting better"} << 0;
        QTest::newRow("triple") << QStringList{"Severe", "Getting worse", "Yes"} << 3;
        QTest::newRow("triple, same") << QStringList{"Mild", "About the same", "No"} << 0;
        QTest::newRow("labels are case-sensitive") << QStringList{"severe"} << -1;
        // "Getting worse" is a second-level label. One label is looked up in the single table,
        // which has no such entry, so a label is not searched for at other depths.
        QTest::newRow("a double's labels at the single level") << QStringList{"Getting worse"} << -1;
        QTest::newRow("the second label not under the first") << QStringList{"Mild", "Severe"} << -1;
        // There are tables for one, two and three labels, so four labels have nowhere to be looked
        // up, even though the first three alone would score 3.
        QTest::newRow("four labels") << QStringList{"Severe", "Getting worse", "Yes", "Yes"} << -1;
        QTest::newRow("no labels") << QStringList{} << -1;
    }
    void shippedFileShapes()
    {
        QFETCH(QStringList, labels);
        QFETCH(int, score);
        const Json grading = shippedGrading();
        // Without this check a missing or broken resource would let the rows that expect -1 pass.
        QVERIFY(grading.is_object());
        // -1 can stand for "no score" because the rows expect no real score below 0.
        QCOMPARE(lookupScore(grading, labels).value_or(-1), score);
    }

    void lookupMisses_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("score"); // -1: no score
        QTest::newRow("found") << QStringList{"two"} << 2;
        QTest::newRow("unknown label") << QStringList{"three"} << -1;
        QTest::newRow("score a text") << QStringList{"text"} << -1;
        // 1.5 must not be cut down to 1: a number that is not an integer counts as no score.
        QTest::newRow("score a fraction") << QStringList{"fraction"} << -1;
        // The path runs out too early: double/flat is already the number 3, so "one" can't be
        // looked up in it.
        QTest::newRow("a score where a table should be") << QStringList{"flat", "one"} << -1;
        // The path stops too early: double/one/deeper is still a table, although a score lies one
        // level below.
        QTest::newRow("a table where a score should be") << QStringList{"one", "deeper"} << -1;
        QTest::newRow("unknown third label") << QStringList{"one", "one", "three"} << -1;
        QTest::newRow("triple found") << QStringList{"one", "one", "two"} << 2;
    }
    void lookupMisses()
    {
        QFETCH(QStringList, labels);
        QFETCH(int, score);
        QCOMPARE(lookupScore(fixture(), labels).value_or(-1), score);
        // A file without the levels, or not an object at all, scores nothing.
        QVERIFY(!lookupScore(Json::object(), labels));
        // An array must be turned down quietly as well; looking up a key in it as if it were an
        // object would throw.
        QVERIFY(!lookupScore(Json::array({1, 2}), labels));
    }

    // Unknown answers score 0 and are marked; four or more answers score 0 without a lookup.
    // Above 1 is crucial, exactly 1 is not.
    void scoresAndCrucialThreshold_data()
    {
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QString>("scores");
        QTest::addColumn<QStringList>("crucialSymptoms");
        QTest::newRow("score 1 is not crucial") << "s:one" << "s=1" << QStringList{};
        QTest::newRow("score 2 is crucial") << "s:two" << "s=2" << QStringList{"s"};
        QTest::newRow("double 1 and 2") << "s:one,one|t:one,two" << "s=1 t=2" << QStringList{"t"};
        QTest::newRow("unknown answer scores 0, the rest goes on") << "s:three|t:two" << "s=0? t=2" << QStringList{"t"};
        // "two" scores 2 in the single table, but two labels go to the double table, which has no
        // "two" at the first level.
        QTest::newRow("unknown pair") << "s:two,one" << "s=0?" << QStringList{};
        QTest::newRow("non-integer score") << "s:fraction" << "s=0?" << QStringList{};
        // There is no "?" here, unlike the rows with an unknown answer: four labels are a known
        // case with a fixed score of 0, not a failed lookup.
        QTest::newRow("four answers score 0") << "s:one,one,one,two" << "s=0" << QStringList{};
        QTest::newRow("new ones in the order found") << "u:two|t:two" << "u=2 t=2" << QStringList{"u", "t"};
        QTest::newRow("nothing answered") << "" << "" << QStringList{};
    }
    void scoresAndCrucialThreshold()
    {
        QFETCH(QString, answers);
        QFETCH(QString, scores);
        QFETCH(QStringList, crucialSymptoms);
        // With no known symptoms and a normal survey, whatever is crucial is also new. That is why
        // newCrucialFound can be compared with the list being non-empty.
        const SurveyGrade grade = gradeAnswers(fixture(), answersOf(answers), {}, false);
        QCOMPARE(scoresOf(grade), scores);
        QCOMPARE(grade.crucialSymptoms, crucialSymptoms);
        QCOMPARE(grade.newCrucialFound, !crucialSymptoms.isEmpty());
        QVERIFY(isCrucialScore(2) && !isCrucialScore(1));
    }

    // What a grading stores, by mode: a normal survey keeps the known symptoms and adds new ones;
    // a follow-up survey starts from none, so only symptoms scoring above 1 again stay.
    void whatIsStored_data()
    {
        QTest::addColumn<bool>("followUp");
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QStringList>("crucialSymptoms");
        QTest::addColumn<bool>("writesCrucial");
        QTest::addColumn<bool>("dateZero");
        QTest::addColumn<bool>("surveyDate");
        QTest::newRow("normal, new symptom: appended, follow-up date set")
            << false << QStringList{"old"} << "s:two" << QStringList{"old", "s"} << true << false << true;
        // "s" scores 2 but is already known, so it is not added a second time and there is nothing
        // new to write.
        QTest::newRow("normal, known symptom again: nothing about crucial symptoms")
            << false << QStringList{"s"} << "s:two" << QStringList{"s"} << false << true << true;
        QTest::newRow("normal, nothing crucial") << false << QStringList{"old"} << "s:one" << QStringList{"old"}
                                                 << false << true << true;
        QTest::newRow("follow-up, nothing above 1: empty list, date 0")
            << true << QStringList{} << "s:one" << QStringList{} << true << true << false;
        // s=2 stays and t=1 drops out. The list is written with a date other than zero because one
        // symptom is left.
        QTest::newRow("follow-up, symptom stays") << true << QStringList{} << "s:two|t:one" << QStringList{"s"}
                                                  << true << false << false;
    }
    void whatIsStored()
    {
        QFETCH(bool, followUp);
        QFETCH(QStringList, known);
        QFETCH(QString, answers);
        QFETCH(QStringList, crucialSymptoms);
        QFETCH(bool, writesCrucial);
        QFETCH(bool, dateZero);
        QFETCH(bool, surveyDate);
        const SurveyGrade grade = gradeAnswers(fixture(), answersOf(answers), known, followUp);
        QCOMPARE(grade.crucialSymptoms, crucialSymptoms);
        QCOMPARE(grade.writesCrucialSymptoms, writesCrucial);
        // The zero date has a meaning only when crucial symptoms are written. In the rows with
        // writesCrucial false, the dateZero column is therefore not checked.
        if (writesCrucial)
            QCOMPARE(grade.crucialDateZero, dateZero);
        QCOMPARE(grade.setsSurveyDate, surveyDate);
    }

    // Only single answers to questions with a symptom count, per symptom in the order first met.
    void collectsAnswersPerSymptom()
    {
        const QList<Question> questions = {
            question({}, {"Great", "Bad"}),      // no symptom
            question("s", {"one", "two"}),
            question({}, {"a", "b"}, true),      // several answers, no symptom
            question("t", {"one", "two"}),
            question("s", {"one", "two"}),
            question("u", {"one"}),              // answered out of range
            question("t", {"one", "two"}),       // not answered yet
        };
        // Answers pair with questions by position, and there are six for seven questions. Position
        // 1 gives s "two", position 3 gives t "one", position 4 gives s "one". The 7 is past the
        // single option of "u", so "u" gets no entry at all, not even an empty one.
        const QList<SurveyAnswer> answers = {1, 1, QList<int>{0, 1}, 0, 0, 7};
        QStringList out;
        for (const auto &[symptom, labels] : collectSymptomAnswers(questions, answers))
            out << symptom + ':' + labels.join(',');
        QCOMPARE(out, (QStringList{"s:two,one", "t:one"}));
    }

    void scoresText()
    {
        // The slot has the same name as the function under test, so the :: is needed to reach the
        // free function. An unscored symptom is printed as a plain 0, without a mark.
        QCOMPARE(::scoresText({}), QStringLiteral("{}"));
        QCOMPARE(::scoresText({{"cough", {}, 2, false}, {"fever", {}, 0, true}}), QStringLiteral("{cough: 2, fever: 0}"));
    }
};

QTEST_GUILESS_MAIN(TestSurveyGrading)
#include "test_survey_grading.moc"
