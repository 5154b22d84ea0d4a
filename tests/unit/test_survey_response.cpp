// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"
#include "survey/ResponseScreenState.h"
#include "survey/SurveyController.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A single-answer opening whose second option leads to a question taking one to three answers,
// and whose third option leads to one taking two or three.
const char kQuestions[] = R"({
 "Opening": {"question": "Opening", "type": "emoji", "options": [
   {"icon": "A", "label": "A"}, {"icon": "B", "label": "B", "next": "multi"}, {"icon": "C", "label": "C", "next": "two"},
   {"icon": "D", "label": "D"}, {"icon": "E", "label": "E"}]},
 "multi": {"question": "multi", "type": "m", "limits": [1, 2], "options": [
   {"label": "P"}, {"label": "Q"}, {"label": "R"}, {"label": "S"}]},
 "two": {"question": "two", "type": "m", "limits": [2, 3], "options": [
   {"label": "P"}, {"label": "Q"}, {"label": "R"}]}
})";

// Lists the marked options by position, not in the order they were pressed. The controller must
// stand at a question, as the record is used without a null check.
QList<int> marked(SurveyController &c)
{
    QList<int> out;
    const Question *q = c.currentQuestionRecord();
    for (int i = 0; i < q->choices.size(); ++i) {
        if (q->choices[i].selected)
            out << i;
    }
    return out;
}

} // namespace

// Presses options on a ResponseScreenState and compares what it reports with what the controller's
// question record holds. at() brings a fresh controller to the wanted question; the test then
// attaches the state, calls open() and sends presses, and confirm() records the answer and moves
// on. The slots share just the questions file, which initTestCase writes before the others run.
class TestSurveyResponse : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the questions file, empty until initTestCase has written it, so at() can't be used
    // earlier.
    QString m_questions;

    // A controller standing at the question reached by answering "Opening" with opening.
    std::unique_ptr<SurveyController> at(int opening)
    {
        // The callback gives a fixed false, so the screen a survey ends on is the same in each
        // run.
        auto c = std::make_unique<SurveyController>(m_questions, QString(), [] { return false; });
        bool done = false;
        c->init(false, nullptr, [&](bool) { done = true; });
        // Loading reports back through the callback, so the event loop has to run until then.
        // After two seconds without a report the result is null, which the callers check.
        if (!QTest::qWaitFor([&] { return done; }, 2000))
            return nullptr;
        if (opening >= 0) {
            // The answer goes in first, because its option decides what comes next: 1 leads to
            // "multi" and 2 to "two".
            c->insertAnswer(opening);
            c->getNextQuestion();
        }
        return c;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_questions = m_dir.filePath("questions.json");
        QFile f(m_questions);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is closed when f goes out of scope at the end of this slot, so the text is on
        // disk before a controller reads it.
        f.write(kQuestions);
    }

    void selects_data()
    {
        QTest::addColumn<int>("opening"); // -1: stay on "Opening"
        QTest::addColumn<QList<int>>("presses");
        QTest::addColumn<QList<int>>("selected"); // selectedChoices, in order
        QTest::addColumn<QList<int>>("marks");
        QTest::addColumn<int>("messages");
        QTest::newRow("single: the later press wins") << -1 << QList<int>{2, 4} << QList<int>{4} << QList<int>{4} << 0;
        QTest::newRow("single: pressed again stays") << -1 << QList<int>{1, 1} << QList<int>{1} << QList<int>{1} << 0;
        // Pressing 2 and then 0 keeps that order in selectedChoices, while the marks are listed by
        // position as 0, 2.
        QTest::newRow("multiple: up to the upper limit") << 1 << QList<int>{2, 0} << QList<int>{2, 0} << QList<int>{0, 2} << 0;
        // The limits are 1 and 2, so the third press finds two marked. It is refused with a
        // message and the earlier two stay.
        QTest::newRow("multiple: over the upper limit is refused")
            << 1 << QList<int>{0, 1, 2} << QList<int>{0, 1} << QList<int>{0, 1} << 1;
        QTest::newRow("multiple: pressing a marked one unmarks it")
            << 1 << QList<int>{0, 1, 0} << QList<int>{1} << QList<int>{1} << 0;
        QTest::newRow("multiple: the last one may go (1 >= 1)") << 1 << QList<int>{3, 3} << QList<int>{} << QList<int>{} << 0;
        // The limits are 2 and 3. With one marked, 1 is below 2, so the second press changes
        // nothing and gives no message. In the next row two are marked, 2 reaches the limit, and
        // the option goes although just one is left.
        QTest::newRow("multiple: below the lower limit a marked one stays")
            << 2 << QList<int>{0, 0} << QList<int>{0} << QList<int>{0} << 0;
        QTest::newRow("multiple: at the lower limit it goes")
            << 2 << QList<int>{0, 1, 0} << QList<int>{1} << QList<int>{1} << 0;
    }
    void selects()
    {
        QFETCH(int, opening);
        QFETCH(QList<int>, presses);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, marks);
        QFETCH(int, messages);
        // Declared before the controller, so it is in place for as long as the controller lives.
        ScopedDataHome home;
        auto c = at(opening);
        QVERIFY(c && c->currentQuestionRecord());
        ResponseScreenState state;
        state.setController(c.get());
        // Attached before open(), so that a message sent on opening would be counted too.
        QSignalSpy said(&state, &ResponseScreenState::messageRequested);
        state.open();
        for (int option : presses)
            state.choicePressed(option);
        QCOMPARE(state.selectedChoices(), selected);
        QCOMPARE(marked(*c), marks);
        QCOMPARE(state.hasSelection(), !selected.isEmpty());
        QCOMPARE(state.nextColorRole(), selected.isEmpty() ? QStringLiteral("surveyNextIdle") : QStringLiteral("accent"));
        // The count is compared just for questions with limits, where it decides whether a further
        // press is accepted.
        if (c->currentQuestionRecord()->isMultiple())
            QCOMPARE(c->currentQuestionRecord()->selectedCount, int(marks.size()));
        QCOMPARE(int(said.size()), messages);
        if (messages)
            QCOMPARE(said.first().first().toString(), QStringLiteral("Wrong amount of answers selected"));
    }

    void confirms()
    {
        ScopedDataHome home;
        auto c = at(-1);
        QVERIFY(c);
        ResponseScreenState state;
        state.setController(c.get());
        QSignalSpy said(&state, &ResponseScreenState::messageRequested);
        state.open();

        // Confirming without a selection stays on the question, asks for a choice and records no
        // answer.
        QCOMPARE(state.confirm(), ResponseScreenState::Stay);
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.first().first().toString(), QStringLiteral("Choose an option"));
        QVERIFY(c->answers().isEmpty());

        state.choicePressed(2);
        // Replaces the press on 2, which would have led to "two"; the confirmation must follow 1
        // to "multi".
        state.choicePressed(1);
        QCOMPARE(state.confirm(), ResponseScreenState::NextQuestion);
        QCOMPARE(c->currentQuestionRecord()->question, QStringLiteral("multi"));

        // Marks left unconfirmed are not kept: the next opening counts from the answer.
        state.open();
        state.choicePressed(0);
        state.choicePressed(1);
        state.open();
        QVERIFY(marked(*c).isEmpty());
        QCOMPARE(c->currentQuestionRecord()->selectedCount, 0);

        state.choicePressed(3);
        state.choicePressed(0);
        // No option of "multi" leads on, so the survey ends here. The answer keeps the order of
        // the presses, and it is at position 1 because "Opening" holds position 0.
        QCOMPARE(state.confirm(), ResponseScreenState::MonitoringOffer);
        QCOMPARE(std::get<QList<int>>(c->answers().at(1)), (QList<int>{3, 0}));

        // Back on the answered question the marks and the count come from the record.
        c->getPreviousQuestion();
        // One step back and one forward returns to "multi" with its recorded answer, so open() has
        // something to restore.
        c->getNextQuestion();
        state.open();
        QCOMPARE(state.selectedChoices(), (QList<int>{3, 0}));
        QCOMPARE(c->currentQuestionRecord()->selectedCount, 2);
        // The restored count of 2 is already the upper limit, so this press is refused. It adds
        // the second message, after "Choose an option" from the start.
        state.choicePressed(1);
        QCOMPARE(said.size(), 2); // the upper limit is counted afresh
    }

    // Option 3 has no following question, and the survey ends on the thanks right away. With the
    // same fixed callback, confirms() gets the monitoring offer after going through option 1, so
    // the opening answer makes the difference.
    void laterOpeningOptionsEndOnThanks()
    {
        ScopedDataHome home;
        auto c = at(-1);
        QVERIFY(c);
        ResponseScreenState state;
        state.setController(c.get());
        state.open();
        state.choicePressed(3); // the fair bit is false: recorded, no follow-up, no offer
        QCOMPARE(state.confirm(), ResponseScreenState::ThankYou);
    }
};

// Waiting in at() needs an application object with an event loop; this main provides one without a
// display.
QTEST_GUILESS_MAIN(TestSurveyResponse)
#include "test_survey_response.moc"
