// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"
#include "survey/SurveyStarterState.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Outcome = SurveyController::StartOutcome;
using Step = SurveyStarterState::Step;

// What a tap on a lit survey tile leads to, for each outcome of starting the survey.
class TestSurveyStarter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The outcome and step columns hold plain int, which steps() casts back to the enums, so
    // neither enum has to be known to the meta-type system to travel through a test table.
    void steps_data()
    {
        QTest::addColumn<bool>("followUp");
        QTest::addColumn<QByteArray>("questions");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("expected"); // in the order they come
        const QByteArray good = R"({"Opening": {"question": "How are you?", "type": "emoji",
            "options": [{"icon": "A", "label": "Fine"}]}})";
        QTest::newRow("questions to ask") << false << good << int(Outcome::OpenPage) << int(Step::OpenFirstQuestion)
                                          << QStringList{"openFirstQuestion", "finished"};
        // Same question text as the row above with followUp set: the flag alone turns a page to
        // open into a quiet "finished".
        QTest::newRow("follow-up with nothing to ask") << true << good << int(Outcome::NothingToAsk) << int(Step::StayHome)
                                                       << QStringList{"finished"};
        QTest::newRow("unreadable questions") << false << QByteArray("{not json") << int(Outcome::Unavailable)
                                              << int(Step::TellUnavailable) << QStringList{"unavailable"};
    }
    // Checks each row twice: first the bare mapping from outcome to step, then the whole path from
    // start() through a real controller to the signals it ends in.
    void steps()
    {
        QFETCH(bool, followUp);
        QFETCH(QByteArray, questions);
        QFETCH(int, outcome);
        QFETCH(int, step);
        QFETCH(QStringList, expected);
        QCOMPARE(int(SurveyStarterState::stepFor(Outcome(outcome))), step);

        ScopedDataHome home;
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("questions.json")));
        // Comparing the byte count catches a short write, and closing the file next flushes it
        // before the controller is given its path. The grading file is named below but not created
        // in this test.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(questions) == questions.size());
        file.close();
        SurveyController controller(file.fileName(), dir.filePath(QStringLiteral("grading.json")), [] { return true; });
        // Declared after the controller it points to, so it is destroyed first.
        SurveyStarterState starter;
        starter.setController(&controller);
        // One shared list keeps the order across the three signals, which a separate spy per
        // signal would lose. The first row needs "openFirstQuestion" before "finished".
        QStringList seen;
        connect(&starter, &SurveyStarterState::openFirstQuestion, this, [&] { seen << "openFirstQuestion"; });
        connect(&starter, &SurveyStarterState::unavailable, this, [&] { seen << "unavailable"; });
        connect(&starter, &SurveyStarterState::finished, this, [&] { seen << "finished"; });
        starter.start(followUp);
        // Retries while the event loop runs, so signals that come after start() has returned still
        // count.
        QTRY_COMPARE(seen, expected);
    }
};

QTEST_GUILESS_MAIN(TestSurveyStarter)
#include "test_survey_starter.moc"
