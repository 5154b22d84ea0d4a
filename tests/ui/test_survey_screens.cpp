// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"
#include "UiHarness.h"
#include "core/Preferences.h"
#include "core/WidgetNavigator.h"
#include "survey/SurveyController.h"

#include <QElapsedTimer>
#include <QtTest>
#include <functional>

using Json = nlohmann::ordered_json;

namespace {

// Parses the preferences file anew on each call, so a QTRY macro around it sees later writes.
// Empty text becomes an empty object, because value() with a fallback throws on anything that is
// not an object.
Json stored(const ScopedDataHome &home)
{
    const QByteArray text = readFile(home.preferencesFile());
    return text.isEmpty() ? Json::object() : Json::parse(text.constData(), text.constData() + text.size());
}

// A missing item reads as empty text, which lets callers poll while pages are being swapped.
QString textOf(QQuickItem *item) { return item ? item->property("text").toString() : QString(); }
bool isSelected(QQuickItem *item) { return item && item->property("selected").toBool(); }

} // namespace

// Walks the shipped survey on the real root window, from the home screen's entry to the
// thank-you page and back.
class TestSurveyScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<UiHarness> m_ui;
    // Borrowed from the harness: init sets both pointers for each test, and they are not to be
    // used once cleanup has reset m_ui.
    QQuickItem *m_stack = nullptr;
    QQuickWindow *m_window = nullptr;

    // The page named name, once the stack has finished moving to it.
    QQuickItem *page(const QString &name)
    {
        // Looked up again on each poll, since the page may not exist yet when the wait starts.
        // After 5 s without success the result is null, so callers wrap the call in QVERIFY.
        QQuickItem *found = nullptr;
        const bool ok = QTest::qWaitFor([&] {
            found = m_ui->find(name);
            return found && found->isVisible() && !m_stack->property("busy").toBool();
        }, 5000);
        if (!ok)
            qWarning() << "page not shown:" << name;
        return ok ? found : nullptr;
    }

    // Looks the item up once without waiting, so the page that holds it has to be shown first,
    // usually through page().
    void tap(const QString &name)
    {
        QQuickItem *item = m_ui->find(name);
        QVERIFY2(item, qPrintable(name));
        UiHarness::tap(item);
    }

    // Calls the home screen's QML function directly instead of tapping its entry. The argument
    // goes in as a QVariant because untyped QML function parameters have that type.
    void openSurvey()
    {
        QQuickItem *home = m_ui->find("homeScreen");
        QVERIFY(home);
        QVERIFY(QMetaObject::invokeMethod(home, "openSurvey", Q_ARG(QVariant, false)));
        QVERIFY(page("questionScreen"));
    }

    // A depth of 1 is the home screen alone; an open survey page makes it 2.
    int depth() const { return m_stack->property("depth").toInt(); }

    // Lets a test run its own code at the moment the depth changes; while it is empty, noteDepth
    // does nothing.
    std::function<void()> m_depthChangedAt;

public Q_SLOTS:
    // Public on purpose: QtTest runs private slots as test functions. It is a slot at all because
    // the stack's depthChanged is connected by its string signature.
    void noteDepth()
    {
        if (m_depthChangedAt)
            m_depthChangedAt();
    }

private Q_SLOTS:
    void init()
    {
        // With the bit fixed to true, nothing the controller draws from it can differ between
        // runs.
        SurveyController::instance().setFairBit([] { return true; });
        m_ui = std::make_unique<UiHarness>();
        m_window = m_ui->loadRoot();
        QVERIFY(m_window);
        m_stack = m_ui->find("pageStack");
        QVERIFY(m_stack);
    }
    // QtTest calls this after each test function, failed ones included, so no window carries over
    // into the next.
    void cleanup() { m_ui.reset(); }

    // One continuous walk in which each answer decides what comes next, so steps cannot be
    // reordered or dropped on their own.
    void walksASurveyToTheOffer()
    {
        ScopedDataHome home;
        openSurvey();
        QCOMPARE(textOf(m_ui->find("questionText")), QStringLiteral("How are you feeling today?"));
        QCOMPARE(textOf(m_ui->find("questionSymptom")), QString());
        m_ui->screenshot("survey_question");

        // Emoji layout: five to a row.
        tap("questionNext");
        QVERIFY(page("responseScreen"));
        QCOMPARE(m_ui->find("choice0")->y(), m_ui->find("choice4")->y());
        // A row takes a third of the 800 high window, about 266.7.
        QCOMPARE(m_ui->find("choice0")->height(), 800.0 / 3);
        // The button is grey while nothing is marked but still takes taps: the next one brings a
        // message and leaves the page where it is.
        QCOMPARE(m_ui->find("responseNext")->property("color").value<QColor>(), QColor::fromRgba(0xFFE5E5E5));

        tap("responseNext");
        QTRY_COMPARE(textOf(m_ui->find("messageBarText")), QStringLiteral("Choose an option"));
        QVERIFY(m_ui->find("responseScreen")->isVisible());

        // This question takes a single answer, so marking choice2 has to clear choice1.
        tap("choice1");
        tap("choice2");
        QTRY_VERIFY(isSelected(m_ui->find("choice2")));
        QVERIFY(!isSelected(m_ui->find("choice1")));
        m_ui->screenshot("survey_response_emoji");

        tap("responseNext");
        QVERIFY(page("questionScreen"));
        QCOMPARE(textOf(m_ui->find("questionText")), QStringLiteral("Which of these have you noticed in the last 7 days?"));

        // Back one question: its options come back marked from the recorded answer.
        tap("questionPrevious");
        QVERIFY(page("questionScreen"));
        // Both questions use the name questionScreen, so page() can already be satisfied by the
        // one being left; only the text tells when the earlier question is back.
        QTRY_COMPARE(textOf(m_ui->find("questionText")), QStringLiteral("How are you feeling today?"));
        tap("questionNext");
        QVERIFY(page("responseScreen"));
        QVERIFY(isSelected(m_ui->find("choice2")));
        // The restored mark counts as an answer: no new choice is needed to go on.
        tap("responseNext");
        QVERIFY(page("questionScreen"));
        QCOMPARE(textOf(m_ui->find("questionText")), QStringLiteral("Which of these have you noticed in the last 7 days?"));
        tap("questionNext");
        QVERIFY(page("responseScreen"));

        // Text-only layout: three to a row, rows an eighth of the height.
        QCOMPARE(m_ui->find("choice0")->y(), m_ui->find("choice2")->y());
        QVERIFY(m_ui->find("choice3")->y() > m_ui->find("choice0")->y());
        // 800 / 8 = 100.
        QCOMPARE(m_ui->find("choice0")->height(), 100.0);

        // Three marks are the limit here, so the fourth tap below is refused and leaves choice3
        // unmarked. Waiting for the message first makes sure that tap has been handled before the
        // mark is checked.
        for (const char *name : {"choice0", "choice1", "choice2"})
            tap(name);
        QTRY_VERIFY(isSelected(m_ui->find("choice2")));
        tap("choice3");
        QTRY_COMPARE(textOf(m_ui->find("messageBarText")), QStringLiteral("Wrong amount of answers selected"));
        QVERIFY(!isSelected(m_ui->find("choice3")));
        m_ui->screenshot("survey_response_text");

        // Marks not confirmed are gone when the page opens again.
        tap("responsePrevious");
        QVERIFY(page("questionScreen"));
        tap("questionNext");
        QVERIFY(page("responseScreen"));
        QVERIFY(!isSelected(m_ui->find("choice0")));

        // The symptom marked here is "fever", which the follow-up question then names in its text
        // and in its symptom field.
        tap("choice0");
        tap("responseNext");
        QVERIFY(page("questionScreen"));
        QCOMPARE(textOf(m_ui->find("questionText")), QStringLiteral("In the last 7 days, did you have a fever?"));
        QCOMPARE(textOf(m_ui->find("questionSymptom")), QStringLiteral("fever"));
        tap("questionNext");
        QVERIFY(page("responseScreen"));
        QCOMPARE(textOf(m_ui->find("responseSymptom")), QStringLiteral("fever"));
        tap("choice0");
        // Read just before the last answer, because the singleton's counter keeps its value across
        // tests; finishing the survey must add exactly one.
        const int refreshes = WidgetNavigator::instance().signalRefreshPref();
        tap("responseNext");

        // "Okay" was one of the first three opening options: the monitoring offer.
        QTRY_VERIFY(m_ui->find("wtachDialogTitle") && m_ui->find("wtachDialogTitle")->isVisible());
        m_ui->screenshot("survey_offer");
        tap("wtachDialogLater");
        QVERIFY(page("thankYouScreen"));
        QCOMPARE(WidgetNavigator::instance().signalRefreshPref(), refreshes + 1);
        // The fallback of -1 differs from the expected 0, so a key that was never written fails
        // the check.
        QCOMPARE(stored(home).value("protocol_till", qint64(-1)), qint64(0));
        QTRY_VERIFY(stored(home).value("survey_at", qint64(0)) > 0);
        m_ui->screenshot("survey_thank_you");

        tap("thankYouFinish");
        QTRY_COMPARE(depth(), 1);
    }

    // Without a touch the thank-you page returns home 15 s after the first frame that shows
    // it, counted on the wall clock (a QTimer may fire up to 5 % early; a little late for the
    // pop and the frames around it).
    void thankYouReturnsHomeByItself()
    {
        ScopedDataHome home;
        openSurvey();
        tap("questionNext");
        QVERIFY(page("responseScreen"));
        tap("choice0"); // "Sick": on to the symptoms
        tap("responseNext");
        QVERIFY(page("questionScreen"));
        tap("questionNext");
        QVERIFY(page("responseScreen"));
        tap("choice5"); // "None of these": the survey ends here
        tap("responseNext");
        QTRY_VERIFY(m_ui->find("wtachDialogTitle") && m_ui->find("wtachDialogTitle")->isVisible());

        QElapsedTimer clock;
        // Both moments are read from this one clock and only their difference is used, so the time
        // spent before the page appears does not count.
        clock.start();
        qint64 firstShown = -1, returned = -1;
        // Connected before the tap so that the first frame cannot be missed. The direct connection
        // takes the time during the emission itself, and the opacity test skips frames in which
        // the page is still fully transparent.
        const auto frames = connect(m_window, &QQuickWindow::frameSwapped, this, [&] {
            QQuickItem *thankYou = m_ui->find("thankYouScreen");
            if (firstShown < 0 && thankYou && thankYou->isVisible() && thankYou->opacity() > 0)
                firstShown = clock.elapsed();
        }, Qt::DirectConnection);
        const auto depthChanges = connect(m_stack, SIGNAL(depthChanged()), this, SLOT(noteDepth()));
        m_depthChangedAt = [&] {
            // Only the first return to the home screen is recorded.
            if (returned < 0 && depth() == 1)
                returned = clock.elapsed();
        };

        tap("wtachDialogStart");
        QVERIFY(page("thankYouScreen"));
        // Accepting the offer stores a positive protocol_till, where "Later" stored 0.
        QVERIFY(stored(home).value("protocol_till", qint64(0)) > 0);
        QCOMPARE(depth(), 2);
        // The limit leaves 5 s beyond the expected 15 s, so a late return is still measured and
        // reported by the range check below.
        QTRY_VERIFY_WITH_TIMEOUT(returned >= 0, 20000);
        // The handlers hold references to this function's locals, so they are detached before
        // those go away.
        disconnect(frames);
        disconnect(depthChanges);
        m_depthChangedAt = nullptr;
        QVERIFY(firstShown >= 0);
        const qint64 shownFor = returned - firstShown;
        // Accepts 14250 to 15500 ms; multiplying before dividing keeps the integer arithmetic
        // exact.
        QVERIFY2(shownFor >= 15000 * 95 / 100 && shownFor <= 15000 + 500, qPrintable(QString::number(shownFor)));
    }

    // Leaving before any answer goes straight home, and survey_at is then present in the file as
    // 0, not absent, which would read as -1.
    void previousOnTheFirstQuestionLeaves()
    {
        ScopedDataHome home;
        openSurvey();
        QCOMPARE(depth(), 2);
        tap("questionPrevious");
        QTRY_COMPARE(depth(), 1);
        QCOMPARE(stored(home).value("survey_at", qint64(-1)), qint64(0));
    }
};

QTEST_MAIN(TestSurveyScreens)
#include "test_survey_screens.moc"
