// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"
#include "core/Instants.h"
#include "core/Preferences.h"
#include "survey/SurveyController.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

using Json = nlohmann::ordered_json;
using Outcome = SurveyController::StartOutcome;

namespace {

// Opening leads to a chain of the symptom s (a1..a4) or to a multiple-answer question whose
// options lead to the symptoms p (two deep) and q.
const char kQuestions[] = R"({
 "Opening": {"question": "Opening", "type": "emoji", "options": [
   {"icon": "A", "label": "A", "next": "a1"}, {"icon": "B", "label": "B", "next": "multi"},
   {"icon": "C", "label": "C", "next": "a1"}, {"icon": "D", "label": "D"}, {"icon": "E", "label": "E", "next": null}]},
 "a1": {"question": "a1", "type": "t", "meta": {"symptom": "s"}, "options": [{"label": "x", "next": "a2"}, {"label": "y"}]},
 "a2": {"question": "a2", "type": "t", "meta": {"symptom": "s"}, "options": [{"label": "x", "next": "a3"}, {"label": "y"}]},
 "a3": {"question": "a3", "type": "t", "meta": {"symptom": "s"}, "options": [{"label": "x", "next": "a4"}, {"label": "y"}]},
 "a4": {"question": "a4", "type": "t", "meta": {"symptom": "s"}, "options": [{"label": "x"}, {"label": "y"}]},
 "multi": {"question": "multi", "type": "m", "limits": [1, 3], "options": [
   {"label": "P", "next": "p1"}, {"label": "Q", "next": "q1"}, {"label": "R"}]},
 "p1": {"question": "p1", "type": "t", "meta": {"symptom": "p"}, "options": [{"label": "x", "next": "p2"}, {"label": "y"}]},
 "p2": {"question": "p2", "type": "t", "meta": {"symptom": "p"}, "options": [{"label": "x"}, {"label": "y"}]},
 "q1": {"question": "q1", "type": "t", "meta": {"symptom": "q"}, "options": [{"label": "x"}, {"label": "y"}]},
 "s-1": {"question": "In the last 7 days, how is S now?", "type": "t", "meta": {"symptom": "s"},
         "options": [{"label": "x", "next": "a2"}, {"label": "y"}]}
})";

// Deliberately without ["double"]["x"]["x"].
const char kGrading[] = R"({"single": {"x": 0, "y": 2}, "double": {"x": {"y": 1}},
 "triple": {"x": {"x": {"x": 0, "y": 3}}}})";


// Fair bits handed out in order; true once the script is used up.
struct ScriptedBits {
    // Both members are shared pointers so that the function given to the controller and the test's
    // own object work on the same script and counter. A test can fill the bits before use and read
    // the number of draws afterwards.
    std::shared_ptr<QList<bool>> bits = std::make_shared<QList<bool>>();
    std::shared_ptr<int> draws = std::make_shared<int>(0);
    FairBit source() const
    {
        // The lambda holds copies of the pointers, not a reference to this struct, so it stays
        // valid however long the controller keeps it. The count goes up even when the script is
        // empty and the default true is returned.
        return [bits = bits, draws = draws] {
            ++*draws;
            return bits->isEmpty() ? true : bits->takeFirst();
        };
    }
};

// Reads the preferences file itself and not the Preferences object, so the tests see what was
// really stored. Empty text becomes an empty object, which lets callers use contains() and value()
// without a special case.
Json storedPreferences(const ScopedDataHome &home)
{
    const QByteArray text = readFile(home.preferencesFile());
    return text.isEmpty() ? Json::object() : Json::parse(text.constData(), text.constData() + text.size());
}

// The write reports back through a callback, so this waits for it before returning. Tests rely on
// that order: the preset must be in place before a controller is initialised from it.
void storePreference(const std::string &key, Json value)
{
    bool done = false;
    Preferences::instance().write(key, std::move(value), QCoreApplication::instance(), [&](const Reply<> &) { done = true; });
    QTRY_VERIFY(done);
}

// "Opening a1" and "0 [0, 1]": the questions' texts and the answers.
QString questionsText(const SurveyController &c)
{
    QStringList out;
    for (const Question &q : c.questions())
        out << q.question;
    return out.join(' ');
}
// Answers are joined by spaces in question order, with a multiple answer in brackets: "1 [0,1] 0"
// is option 1, then options 0 and 1 together, then option 0. The order inside the brackets is the
// stored one.
QString answersText(const SurveyController &c)
{
    QStringList out;
    for (const auto &a : c.answers()) {
        // An answer holds either one index or a list of them; when it is not an int, the std::get
        // in the other branch relies on it being the list.
        if (const int *single = std::get_if<int>(&a)) {
            out << QString::number(*single);
        } else {
            QStringList items;
            for (int i : std::get<QList<int>>(a))
                items << QString::number(i);
            out << '[' + items.join(',') + ']';
        }
    }
    return out.join(' ');
}

// Steps: "aN" single answer N, "mN,M" multiple answer, "n" next, "p" previous.
void run(SurveyController &c, const QString &script)
{
    // Steps go straight to the controller's public calls, so the order in a script matters: "n"
    // moves on from the question that the last answer may just have added a follow-up to. An "n"
    // beyond the last question starts the grading.
    for (const QString &step : script.split(' ', Qt::SkipEmptyParts)) {
        if (step == "n") {
            c.getNextQuestion();
        } else if (step == "p") {
            c.getPreviousQuestion();
        } else if (step.startsWith('a')) {
            c.insertAnswer(step.mid(1).toInt());
        } else if (step.startsWith('m')) {
            // The indexes are passed on in the order written, without sorting, because the
            // recording tests check how that order affects the follow-ups and the stored answer.
            QList<int> selection;
            for (const QString &i : step.mid(1).split(','))
                selection << i.toInt();
            c.insertAnswers(selection);
        }
    }
}

} // namespace

// Each test that drives a controller sets up its own data home and scripted bits first, then
// initialises the controller, runs a script and looks at the questions, answers or stored
// preferences. The fixture files are written once and shared, while stored state is kept apart by
// the per-test home.
class TestSurveyController : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Paths of the two shared fixtures; initTestCase sets them before the first test, and
    // controller() depends on that.
    QString m_questions, m_grading;

    // The file object goes out of scope on return, which flushes and closes it, so the path handed
    // back can be read at once. Opening for writing replaces earlier content, and startSurvey uses
    // that to reuse one name for several rows.
    QString writeFixture(const QString &name, const QByteArray &text)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }

    std::unique_ptr<SurveyController> controller(const ScriptedBits &bits, QString grading = {})
    {
        return std::make_unique<SurveyController>(m_questions, grading.isEmpty() ? m_grading : grading, bits.source());
    }

    // The result arrives through a callback that writes to these locals, so the helper must not
    // return before it has run. A finished but failed init is told apart from one that never
    // reports.
    static void initAndWait(SurveyController &c, bool crucial)
    {
        bool done = false, ok = false;
        c.init(crucial, nullptr, [&](bool result) { done = true; ok = result; });
        QTRY_VERIFY(done);
        QVERIFY(ok);
    }

    // Runs the script, then moves past the last question and waits for the grading.
    static void finishSurvey(SurveyController &c, const QString &script)
    {
        run(c, script);
        // Unanswered questions are stepped over until null is returned. That last call is also
        // what starts the grading, so grading() has to be true right afterwards, before the event
        // loop has had a chance to finish it.
        while (c.getNextQuestion()) {
        }
        QVERIFY(c.grading());
        QTRY_VERIFY_WITH_TIMEOUT(!c.grading(), 2000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_questions = writeFixture("questions.json", kQuestions);
        m_grading = writeFixture("grading.json", kGrading);
    }

    void recordsAnswers_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("questions");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<int>("index");

        const QString chain = "a0 n a0 n a0 p p"; // Opening -> a1 -> a2 -> a3, back at Opening
        // Option 0 had built a1, a2 and a3; changing Opening to option 1 takes out that chain with
        // its answers and puts multi in its place, leaving the single answer "1".
        QTest::newRow("single changed: old chain out, new question after current")
            << chain + " a1" << "Opening multi" << "1" << 0;
        // Options 0 and 2 both lead to a1, so the follow-up does not change: the chain and its
        // answers stay and just the first answer turns from 0 to 2.
        QTest::newRow("single changed to another option with the same question")
            << chain + " a2" << "Opening a1 a2 a3" << "2 0 0" << 0;
        QTest::newRow("same option again") << chain + " a0" << "Opening a1 a2 a3" << "0 0 0" << 0;
        // After "p" the current question is a1. Its option 1 has no follow-up, so a2 and a3 go,
        // while Opening above it and its answer stay.
        QTest::newRow("single changed mid-chain cuts only below")
            << "a0 n a0 n a0 p a1" << "Opening a1" << "0 1" << 1;
        QTest::newRow("last question re-answered inserts its follow-up")
            << "a0 n a1 a0" << "Opening a1 a2" << "0 0" << 1;
        // Leaving option 1 removes multi, but the removal does not go on into the questions its
        // selection had added: p1 and q1 remain, and a1 is inserted directly after Opening, ahead
        // of them.
        QTest::newRow("chain stops at a multiple answer")
            << "a1 n m0,1 p a0" << "Opening a1 p1 q1" << "0" << 0;
        QTest::newRow("multiple appends follow-ups in selection order")
            << "a1 n m1,0" << "Opening multi q1 p1" << "1 [1,0]" << 1;
        // When option 1 is added to the selection, p1 already has its own follow-up p2 and an
        // answer. q1 goes behind both, so the answered part of the list does not shift.
        QTest::newRow("multiple: new follow-up goes after everything")
            << "a1 n m0 n a0 p m0,1" << "Opening multi p1 p2 q1" << "1 [0,1] 0" << 1;
        // Answering p1 had pulled in p2 between p1 and q1. Dropping option 0 removes both p
        // questions with their answers, and q1, which belongs to the option still selected, stays.
        QTest::newRow("multiple: deselected follow-up goes with its chain")
            << "a1 n m0,1 n a0 n a0 p p m1" << "Opening multi q1" << "1 [1]" << 1;
        QTest::newRow("multiple: same selection changes nothing")
            << "a1 n m0,1 m0,1" << "Opening multi p1 q1" << "1 [0,1]" << 1;
        // The script passes 2,0 but 0,2 is expected: the option that was already selected keeps
        // its place ahead of the new one. A first selection, as in the "selection order" row, is
        // stored as given. Option 2 has no follow-up, so the questions stay as they are.
        QTest::newRow("multiple: option without follow-up")
            << "a1 n m0 m2,0" << "Opening multi p1" << "1 [0,2]" << 1;
        QTest::newRow("previous at the first question") << "p p" << "Opening" << "" << 0;
    }
    void recordsAnswers()
    {
        QFETCH(QString, script);
        QFETCH(QString, questions);
        QFETCH(QString, answers);
        QFETCH(int, index);
        ScopedDataHome home;
        ScriptedBits bits;
        auto c = controller(bits);
        initAndWait(*c, false);
        run(*c, script);
        QCOMPARE(questionsText(*c), questions);
        QCOMPARE(answersText(*c), answers);
        QCOMPARE(c->currentIndex(), index);
    }

    // An early end takes two draws: the first decides whether to end, the second picks the next
    // survey date, true for 10 seconds and false for 15. When the first draw is false the answer
    // is recorded and no second draw follows.
    void earlyEnd_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<bool>>("bits");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<int>("draws");
        QTest::addColumn<qint64>("surveyAtOffset"); // -1: not written
        QTest::newRow("fourth option, bit true: ends, nothing recorded")
            << "a3" << QList<bool>{true, false} << "" << 2 << qint64(15);
        QTest::newRow("fourth option, bit false: recorded")
            << "a3" << QList<bool>{false} << "3" << 1 << qint64(-1);
        QTest::newRow("fifth option, bit true") << "a4" << QList<bool>{true, true} << "" << 2 << qint64(10);
        QTest::newRow("third option never draws") << "a2" << QList<bool>{} << "2" << 0 << qint64(-1);
        // Opening already had an answer when option 4 is chosen, so no bit is drawn: the scripted
        // true stays unused and the draw count is 0.
        QTest::newRow("answered again after going back never ends early")
            << "a0 n p a4" << QList<bool>{true} << "4" << 0 << qint64(-1);
    }
    void earlyEnd()
    {
        QFETCH(QString, script);
        QFETCH(QList<bool>, bits);
        QFETCH(QString, answers);
        QFETCH(int, draws);
        QFETCH(qint64, surveyAtOffset);
        ScopedDataHome home;
        ScriptedBits scripted;
        *scripted.bits = bits;
        auto c = controller(scripted);
        initAndWait(*c, false);
        // The stored date is computed somewhere between these two readings, so it is checked
        // against a range and not one value. With an offset of 15 it must lie from before + 15000
        // to after + 15000.
        const qint64 before = instantNow();
        run(*c, script);
        const qint64 after = instantNow();
        QCOMPARE(answersText(*c), answers);
        QCOMPARE(*scripted.draws, draws);
        const Json prefs = storedPreferences(home);
        if (surveyAtOffset < 0) {
            // Recording an answer alone must not touch the due date, so the key has to be absent
            // here, not just zero.
            QVERIFY(!prefs.contains("survey_at"));
        } else {
            QVERIFY(!c->showWatchDialog());
            QCOMPARE(questionsText(*c), QStringLiteral("Opening"));
            const qint64 at = prefs.value("survey_at", qint64(0));
            QVERIFY2(at >= before + surveyAtOffset * 1000 && at <= after + surveyAtOffset * 1000, qPrintable(QString::number(at - before)));
            // After an early end there is nothing to move on to, even though Opening is still in
            // the list.
            QVERIFY(c->getNextQuestion() == nullptr);
        }
    }

    // The shipped "Opening" against the positional rules: the first three options (feeling
    // worst) offer the monitoring and never end early; from the fourth on (feeling well) a true
    // coin ends the survey at once. Every option that feels unwell leads on to the symptoms.
    void shippedOpeningFollowsThePositionalRules_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("offers");
        QTest::addColumn<bool>("endsEarly");
        QTest::addColumn<bool>("asksSymptoms");
        QTest::newRow("0") << 0 << "Sick" << true << false << true;
        QTest::newRow("1") << 1 << "Unwell" << true << false << true;
        QTest::newRow("2") << 2 << "Okay" << true << false << true;
        QTest::newRow("3") << 3 << "Good" << false << true << true;
        QTest::newRow("4") << 4 << "Great" << false << true << false;
    }
    void shippedOpeningFollowsThePositionalRules()
    {
        QFETCH(int, option);
        QFETCH(QString, label);
        QFETCH(bool, offers);
        QFETCH(bool, endsEarly);
        QFETCH(bool, asksSymptoms);
        // Both coins are tried for each option, to show that the first three ignore the coin and
        // that the last two follow it. For a true coin the scripted bit is used up by the
        // decision, and the draw for the date gets the default true.
        for (const bool coin : {true, false}) {
            ScopedDataHome home;
            ScriptedBits scripted;
            *scripted.bits = {coin};
            // Built directly and not through controller(), because this test needs the shipped
            // question and grading files in place of the fixtures.
            SurveyController c(QString::fromLatin1(SurveyController::kQuestionsFile),
                               QString::fromLatin1(SurveyController::kGradingFile), scripted.source());
            initAndWait(c, false);
            QCOMPARE(c.questions().constFirst().choices.size(), 5);
            QCOMPARE(c.questions().constFirst().choices.at(option).label, label);
            c.insertAnswer(option);
            // An ended survey records no answer, so an empty list right after insertAnswer is the
            // sign of the early end. The rest of the loop body makes sense just for a survey that
            // goes on.
            const bool ended = c.answers().isEmpty();
            QCOMPARE(ended, endsEarly && coin);
            if (ended)
                continue;
            QCOMPARE(c.showWatchDialog(), offers);
            const Question *next = c.getNextQuestion();
            // "Great" has no follow-up, so for a false coin this call passes the last question and
            // starts the grading. The wait below lets that finish before the temporary data home
            // goes away.
            QCOMPARE(next != nullptr, asksSymptoms);
            if (next)
                QCOMPARE(next->question, QStringLiteral("Which of these have you noticed in the last 7 days?"));
            else
                QTRY_VERIFY(!c.grading());
        }
    }

    // A symptom's answers are looked up in the table for their number, and a score above 1 makes
    // it crucial. For "a0 n a1" the one answer y gives 2 and counts; for "a0 n a0 n a1" the
    // answers x, y give exactly 1 and do not.
    void grades_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("crucial");
        QTest::newRow("one answer, score 2") << "a0 n a1" << QStringList{"{}", "crucial + false"} << QStringList{"s"};
        QTest::newRow("two answers, score exactly 1") << "a0 n a0 n a1" << QStringList{"{}", "crucial + false"} << QStringList{};
        QTest::newRow("three answers") << "a0 n a0 n a0 n a1" << QStringList{"{}"} << QStringList{"s"};
        QTest::newRow("four answers score 0") << "a0 n a0 n a0 n a0 n a1" << QStringList{"{}"} << QStringList{};
        QTest::newRow("two symptoms, printed before each is added")
            << "a1 n m0,1 n a1 n a1" << QStringList{"{}", "{p: 2}", "crucial + false"} << QStringList{"p", "q"};
        // p is answered x, x, for which the table has no entry. It is reported, scored 0 and so
        // not crucial, and q is still graded afterwards to 2.
        QTest::newRow("no score: 0, named, the rest goes on")
            << "a1 n m0,1 n a0 n a0 n a1" << QStringList{"No grading score for p (double): x, x", "{}", "{p: 0}"}
            << QStringList{"q"};
    }
    void grades()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, printed);
        QFETCH(QStringList, crucial);
        ScopedDataHome home;
        ScriptedBits bits;
        auto c = controller(bits);
        initAndWait(*c, false);
        // Capturing starts after init, so output from loading is kept out and just the answering
        // and grading are looked at.
        StdoutCapture out;
        finishSurvey(*c, script);
        const QStringList lines = out.stop();
        // The expected lines must appear in this order, though other lines may stand between them.
        // Searching on from the line after each hit also keeps one printed line from matching
        // twice.
        qsizetype from = 0;
        for (const QString &line : std::as_const(printed)) {
            const qsizetype at = lines.indexOf(line, from);
            QVERIFY2(at >= 0, qPrintable(line + " not in order in: " + lines.join(" | ")));
            from = at + 1;
        }
        const Json prefs = storedPreferences(home);
        QStringList stored;
        for (const auto &s : prefs.value("crucial_symptoms", Json::array()))
            stored << QString::fromStdString(s.get<std::string>());
        QCOMPARE(stored, crucial);
        // The follow-up date must be written exactly when something crucial was found; an empty
        // result leaves the key out.
        QCOMPARE(prefs.contains("crucial_symptoms_at"), !crucial.isEmpty());
    }

    void storesDueDates_data()
    {
        QTest::addColumn<bool>("followUp");
        QTest::addColumn<QByteArray>("preset");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArray>("expected"); // instants as offsets in seconds from now
        QTest::newRow("normal survey, new crucial symptom")
            << false << QByteArray(R"({"crucial_symptoms":["old"]})") << "a0 n a1"
            << QByteArray(R"({"crucial_symptoms":["old","s"],"crucial_symptoms_at":10,"survey_at":15})");
        // The symptom scores 2 again but was already on the list, so the list does not grow and
        // the stored follow-up date stays 0, while the normal survey still gets its new date.
        QTest::newRow("normal survey, known symptom scores again: no follow-up date")
            << false << QByteArray(R"({"crucial_symptoms":["s"],"crucial_symptoms_at":0})") << "a0 n a1"
            << QByteArray(R"({"crucial_symptoms":["s"],"crucial_symptoms_at":0,"survey_at":15})");
        // The answers x, y score 1, so s is dropped; t has no follow-up question and is dropped as
        // well. The follow-up date is cleared to 0, and the date of the normal survey keeps its
        // preset 12345.
        QTest::newRow("follow-up, nothing above 1")
            << true << QByteArray(R"({"survey_at":12345,"crucial_symptoms":["s","t"]})") << "a0 n a1"
            << QByteArray(R"({"survey_at":12345,"crucial_symptoms":[],"crucial_symptoms_at":0})");
        // Option y of the follow-up question scores 2, which keeps s on the list and sets a new
        // follow-up date. No survey_at is expected, as a follow-up does not schedule the normal
        // survey.
        QTest::newRow("follow-up, symptom stays crucial")
            << true << QByteArray(R"({"crucial_symptoms":["s"]})") << "a1"
            << QByteArray(R"({"crucial_symptoms":["s"],"crucial_symptoms_at":10})");
    }
    void storesDueDates()
    {
        QFETCH(bool, followUp);
        QFETCH(QByteArray, preset);
        QFETCH(QString, script);
        QFETCH(QByteArray, expected);
        ScopedDataHome home;
        const Json presets = Json::parse(preset.constData());
        for (const auto &[key, value] : presets.items())
            storePreference(key, value);
        ScriptedBits bits;
        *bits.bits = {false}; // the new survey date: 15 s
        auto c = controller(bits);
        initAndWait(*c, followUp);
        const qint64 before = instantNow();
        finishSurvey(*c, script);
        const qint64 after = instantNow();

        Json prefs = storedPreferences(home);
        const Json want = Json::parse(expected.constData());
        for (const auto &[key, value] : want.items()) {
            QVERIFY2(prefs.contains(key), key.c_str());
            // Integers from 1 to 99 in the expected data stand for offsets in seconds. Others,
            // such as 0 and 12345, and the symptom lists are compared literally, so a new literal
            // in that range would be misread as an offset.
            const bool isOffset = value.is_number_integer() && value.get<qint64>() > 0 && value.get<qint64>() < 100;
            if (isOffset) {
                const qint64 at = prefs[key].get<qint64>();
                QVERIFY2(at % 1000 == 0, key.c_str());
                QVERIFY2(at >= before + value.get<qint64>() * 1000 && at <= after + value.get<qint64>() * 1000, key.c_str());
            } else {
                QCOMPARE(QString::fromStdString(prefs[key].dump()), QString::fromStdString(value.dump()));
            }
        }
        // With the expected keys all found above, equal sizes prove that no additional key was
        // stored.
        QCOMPARE(prefs.size(), want.size());
    }

    void followUpBuildsFromStoredSymptoms()
    {
        ScopedDataHome home;
        // t comes first and has no entry "t-1", so the test shows that a missing question is
        // reported and skipped and does not stop s from being asked.
        storePreference("crucial_symptoms", Json::array({"t", "s"}));
        ScriptedBits bits;
        auto c = controller(bits);
        StdoutCapture out;
        initAndWait(*c, true);
        QVERIFY(out.stop().contains("No question for symptom available: t-1"));
        // The fixture's text is "In the last 7 days, how is S now?". A follow-up drops the lead-in
        // and adjusts the case, so the rest starts with a capital and "S" becomes "s"; a2 likewise
        // shows as "A2" below.
        QCOMPARE(questionsText(*c), QStringLiteral("How is s now?"));
        run(*c, "a0");
        QCOMPARE(questionsText(*c), QStringLiteral("How is s now? A2")); // chain built as follow-up too
        QVERIFY(!c->showWatchDialog());
    }

    void offersMonitoring_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("offer");
        QTest::newRow("first option") << "a0" << true;
        QTest::newRow("third option") << "a2" << true;
        // Needs the scripted false, or the survey could end early and the offer would be false for
        // that reason instead of the recorded option.
        QTest::newRow("fourth option recorded") << "a3" << false;
        QTest::newRow("nothing answered") << "" << false;
    }
    void offersMonitoring()
    {
        QFETCH(QString, script);
        QFETCH(bool, offer);
        ScopedDataHome home;
        ScriptedBits bits;
        *bits.bits = {false};
        auto c = controller(bits);
        initAndWait(*c, false);
        run(*c, script);
        QCOMPARE(c->showWatchDialog(), offer);
    }

    // The due date starts at 5000 in all rows. It is reset to 0 when the page opens and also when
    // a follow-up finds nothing to ask, but stays at 5000 when the questions cannot be used, so
    // that the survey remains due.
    void startSurvey_data()
    {
        QTest::addColumn<bool>("followUp");
        QTest::addColumn<QByteArray>("questions"); // empty: the good fixture
        QTest::addColumn<int>("outcome");
        QTest::addColumn<qint64>("dueAfter");
        QTest::newRow("normal") << false << QByteArray() << int(Outcome::OpenPage) << qint64(0);
        QTest::newRow("follow-up without questions") << true << QByteArray() << int(Outcome::NothingToAsk) << qint64(0);
        QTest::newRow("unreadable file keeps the date") << false << QByteArray("{not json") << int(Outcome::Unavailable) << qint64(5000);
        QTest::newRow("no Opening keeps the date") << false << QByteArray(R"({"a": {}})") << int(Outcome::Unavailable) << qint64(5000);
        QTest::newRow("Opening broken") << false << QByteArray(R"({"Opening": {"question": "q"}})") << int(Outcome::Unavailable) << qint64(5000);
    }
    void startSurvey()
    {
        QFETCH(bool, followUp);
        QFETCH(QByteArray, questions);
        QFETCH(int, outcome);
        QFETCH(qint64, dueAfter);
        ScopedDataHome home;
        const char *key = followUp ? "crucial_symptoms_at" : "survey_at";
        storePreference(key, 5000);
        ScriptedBits bits;
        SurveyController c(questions.isEmpty() ? m_questions : writeFixture("other.json", questions), m_grading, bits.source());
        // Stays empty until the callback runs, which separates "no outcome yet" from the outcome
        // values and gives the wait below something to test.
        std::optional<Outcome> result;
        c.startSurvey(followUp, this, [&](Outcome o) { result = o; });
        QTRY_VERIFY(result);
        QCOMPARE(int(*result), outcome);
        QCOMPARE(storedPreferences(home)[key].get<qint64>(), dueAfter);
        if (*result == Outcome::OpenPage)
            QCOMPARE(questionsText(c), QStringLiteral("Opening"));
    }

    void qmlViewOfTheCurrentQuestion()
    {
        ScopedDataHome home;
        ScriptedBits bits;
        auto c = controller(bits);
        initAndWait(*c, false);
        run(*c, "a1 n");
        // The current question is multi: its type "m" makes it multiple, its options have labels
        // but no icons, which makes it text only, and the upper limit 3 is the second number of
        // its limits [1, 3].
        const QVariantMap q = c->currentQuestionMap();
        QCOMPARE(q["question"].toString(), QStringLiteral("multi"));
        QVERIFY(q["multiple"].toBool());
        QVERIFY(q["textOnly"].toBool());
        QCOMPARE(q["upper"].toDouble(), 3.0);
        QCOMPARE(q["choices"].toList().size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestSurveyController)
#include "test_survey_controller.moc"
