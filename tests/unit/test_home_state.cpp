// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"
#include "core/Instants.h"
#include "core/Preferences.h"
#include "core/TimeZones.h"
#include "core/WallClockTimer.h"
#include "core/WidgetNavigator.h"
#include "home/HomeScreenState.h"
#include "home/ProtocolMonitoring.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cstdio>
#include <QtTest>

#include <nlohmann/json.hpp>

namespace {

// Milliseconds since the epoch for a time in the machine's own zone, so the texts expected from it
// hold whatever zone the tests run in.
qint64 local(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi)).toMSecsSinceEpoch();
}

// Changes the shared preferences only; a HomeScreenState notices at its next loadPref() or
// loadProtocolPref().
void store(const char *key, Preferences::Map value)
{
    Preferences::instance().write(key, std::move(value));
}

// Reads the file on disk, not the values in memory, so the write has to be finished first. parse()
// throws on a missing or empty file, as there is no JSON in it.
nlohmann::json storedFile(const ScopedDataHome &home)
{
    return nlohmann::json::parse(readFile(home.preferencesFile()).toStdString());
}

} // namespace

// The states under test share Preferences, WidgetNavigator and TimeZones, which live as long as
// the process. Tests that build a state open a ScopedDataHome first, so the state is destroyed
// before the home its preferences live in.
class TestHomeState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void clockTexts_data()
    {
        QTest::addColumn<qint64>("at");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("date");
        // The hour has two digits on a 12-hour clock with no am or pm, so 13:05 reads "01:05".
        QTest::newRow("afternoon") << local(2024, 1, 5, 13, 5) << "01:05" << "Friday" << "January 5, 2024";
        // The hour 0 reads as 12, not 00.
        QTest::newRow("after midnight") << local(2024, 7, 1, 0, 30) << "12:30" << "Monday" << "July 1, 2024";
    }
    void clockTexts()
    {
        QFETCH(qint64, at);
        QFETCH(QString, time);
        QFETCH(QString, day);
        QFETCH(QString, date);
        QCOMPARE(HomeScreenState::formatDateTime(at), time);
        QCOMPARE(HomeScreenState::getDate(at), day);
        QCOMPARE(HomeScreenState::getMonthYear(at), date);
    }

    // The clock turns over at the wall clock's next minute boundary, not 60 s after set-up.
    void clockFollowsMinuteBoundaries()
    {
        ScopedDataHome home;
        HomeScreenState state;
        state.setUp();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const auto timers = state.findChildren<WallClockTimer *>();
        // Nothing is stored in this home, so the clock's timer is the only one the state owns.
        QCOMPARE(timers.size(), 1);
        QVERIFY(timers.first()->isActive());
        // Whole minutes since the epoch are multiples of 60000 ms.
        QCOMPARE(timers.first()->instant() % 60000, 0);
        // now is read after setUp(), so a minute may have begun in between: a timer set for
        // 10:05:00.000 is still right when now is 10:05:00.001. The lower bound allows a second
        // for that.
        QVERIFY(timers.first()->instant() > now - 1000 && timers.first()->instant() <= now + 60000);
        // The macro evaluates both sides at each try, so a minute that turns between them only
        // costs another try.
        QTRY_COMPARE(state.timeText(), HomeScreenState::formatDateTime(QDateTime::currentMSecsSinceEpoch()));
    }

    // The zone is changed as a system does it: the localtime link is replaced by another.
    // The clock shows the new zone's time at once, without a restart or waiting for a minute.
    void clockFollowsATimeZoneChange()
    {
        ScopedDataHome home;
        const QByteArray oldTz = qgetenv("TZ");
        QTemporaryDir etc;
        const QString link = etc.filePath(QStringLiteral("localtime"));
        QVERIFY(QFile::link(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin"), link));
        // The watcher follows the test's own link, so the system's zone is left alone.
        TimeZoneWatcher watcher(link);
        // The variable decides which zone this process uses; replacing the link is only what wakes
        // the watcher. The reload makes the new value take effect before the state is built.
        qputenv("TZ", "Europe/Berlin");
        TimeZones::instance().reload();

        HomeScreenState state;
        state.setUp();
        // 12-hour "hh:mm" of the current time at a fixed offset from UTC.
        auto clockAt = [](int offsetMinutes) {
            const QTime t = QDateTime::currentDateTimeUtc().addSecs(offsetMinutes * 60).time();
            // 0 and 12 both become 12, and 13 becomes 1. It works from UTC, so the expected text
            // does not depend on the local zone under test.
            const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
            return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
        };
        // Berlin is 60 or 120 minutes ahead depending on the season, so the offset is looked up
        // for today.
        const int berlin = QTimeZone("Europe/Berlin").offsetFromUtc(QDateTime::currentDateTimeUtc()) / 60;
        QTRY_COMPARE(state.timeText(), clockAt(berlin));

        // Set before the link is replaced: the watcher may react as soon as the link changes and
        // must already find the new zone.
        qputenv("TZ", "Asia/Kolkata");
        const QString next = etc.filePath(QStringLiteral("localtime.new"));
        QVERIFY(QFile::link(QStringLiteral("/usr/share/zoneinfo/Asia/Kolkata"), next));
        // rename() puts the new link in place of the old one in a single step, so the path is
        // never missing. QFile::rename() would refuse because the target exists.
        QCOMPARE(::rename(QFile::encodeName(next).constData(), QFile::encodeName(link).constData()), 0);
        // Kolkata is 330 minutes ahead of UTC all year: at 10:00 UTC the clock has to show 03:30.
        // The wait is far below a minute, so the regular minute tick is not what this normally
        // relies on.
        QTRY_COMPARE_WITH_TIMEOUT(state.timeText(), clockAt(5 * 60 + 30), 5000);
        // The zone also has to change for Qt's own local time, not just for the clock's text.
        QCOMPARE(QDateTime::currentDateTime().offsetFromUtc(), 5 * 3600 + 1800);

        // The zone belongs to the whole process, and later tests would otherwise run on Kolkata
        // time.
        qputenv("TZ", oldTz);
        TimeZones::instance().reload();
    }

    void countdown_data()
    {
        QTest::addColumn<qint64>("left");
        QTest::addColumn<QString>("text");
        // Minutes and hours show the completed units plus one: 140 s is 2 full minutes and reads
        // 3m, and exactly 60 s reads 2m. Seconds are cut off without the extra one, so 59.9 s
        // reads 59s.
        QTest::newRow("140 s") << qint64(140000) << "3m";
        QTest::newRow("119 s") << qint64(119000) << "2m";
        QTest::newRow("60 s") << qint64(60000) << "2m";
        QTest::newRow("59.9 s") << qint64(59900) << "59s";
        // The extra one is not carried over: 59 full minutes read 60m, not 1h.
        QTest::newRow("59 min 30 s") << qint64((59 * 60 + 30) * 1000) << "60m";
        QTest::newRow("1 h 20 min") << qint64(80 * 60 * 1000) << "2h";
        // Days are left out: 25 h reads the same as 1 h 20 min, namely 2h.
        QTest::newRow("25 h") << qint64(25 * 3600 * 1000) << "2h";
        QTest::newRow("under a second") << qint64(999) << "0s";
        // A period already over stops at zero instead of counting below it.
        QTest::newRow("ended") << qint64(-5000) << "0s";
    }
    void countdown()
    {
        QFETCH(qint64, left);
        QFETCH(QString, text);
        // The 250 ms keep now off a whole second, so the result must come from the difference and
        // not from either instant alone.
        const qint64 now = local(2024, 3, 1, 10, 0) + 250;
        QCOMPARE(ProtocolRules::countdownText(now + left, now), text);
    }

    // No file: nothing lights; the test activation lights Survey after 1 s and Weigh In after 7 s.
    void activationFromNothing()
    {
        ScopedDataHome home;
        StdoutCapture out;
        HomeScreenState state;
        state.setUp();
        // Loading goes on after setUp() returns; without waiting for it, the checks below would
        // pass simply because nothing had been read yet.
        settlePreferences(state);
        QVERIFY(!state.surveyActive() && !state.weighInActive() && !state.followUpActive());
        QCOMPARE(out.lines().value(0), QStringLiteral("print init started"));
        // Each load without a stored period prints this line once, so its count tells how many
        // loads have run.
        QCOMPARE(out.count(QStringLiteral("protocol_dateTime null")), 1);

        const qint64 before = instantNow();
        WidgetNavigator::instance().raiseStartTest();
        QCOMPARE(out.count(QStringLiteral("signalStartTest")), 1);
        QCOMPARE(out.count(QStringLiteral("protocol_dateTime null")), 1); // the reload runs later
        QTRY_VERIFY_WITH_TIMEOUT(state.surveyActive(), 3000);
        QVERIFY(!state.weighInActive());
        QTRY_VERIFY_WITH_TIMEOUT(state.weighInActive(), 9000);
        QVERIFY(!state.followUpActive());
        QCOMPARE(out.count(QStringLiteral("protocol_dateTime null")), 2);

        const auto file = storedFile(home);
        const qint64 surveyAt = file["survey_at"].get<qint64>();
        // The second value covers a clock second that turns between reading before and storing the
        // instant.
        QVERIFY(surveyAt == before + 1000 || surveyAt == before + 2000);
        // Both instants come from one activation, 7 s and 1 s ahead, so they lie exactly 6000 ms
        // apart.
        QCOMPARE(file["measure_weight_at"].get<qint64>(), surveyAt + 6000);
        // Follow-up is stored as 0, no instant at all, which is why its tile stays dark above.
        QCOMPARE(file["crucial_symptoms_at"].get<qint64>(), 0);
        QVERIFY(file["crucial_symptoms"].is_array() && file["crucial_symptoms"].empty());
        // The printed time, "yyyy-MM-dd – kk:mm:ss".
        const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \u2013 \\d\\d:\\d\\d:\\d\\d$"));
        QVERIFY(out.lines().indexOf(stamp) >= 0);
    }

    // A past instant lights its tile at the next load; 0 never turns a tile off; instants that
    // are not integers stop the load at that key.
    void loadRules()
    {
        ScopedDataHome home;
        HomeScreenState state;
        store("survey_at", instantAfterSeconds(-3600));
        state.loadPref();
        settlePreferences(state);
        QVERIFY(state.surveyActive());
        QVERIFY(!state.followUpActive() && !state.weighInActive());

        // Replaces the past instant with 0; the tile was lit by the earlier load and has to stay
        // lit.
        store("survey_at", 0);
        state.loadPref();
        settlePreferences(state);
        QVERIFY(state.surveyActive());

        StdoutCapture out;
        // The text is stored under a key that is read before the weigh-in's. The weigh-in instant
        // is past and would light its tile if the load got that far.
        store("crucial_symptoms_at", "soon");
        store("measure_weight_at", instantAfterSeconds(-10));
        state.loadPref();
        settlePreferences(state);
        QVERIFY(!state.followUpActive());
        QVERIFY(!state.weighInActive()); // after the bad key: not reached
        QCOMPARE(out.countStartingWith(QStringLiteral("Unhandled error in loadPref: ")), 1);
    }

    // Reloading a future instant every 30 s keeps one pending action for it.
    void reloadsDoNotPileUp()
    {
        ScopedDataHome home;
        HomeScreenState state;
        store("survey_at", instantAfterSeconds(3600));
        // The three loads are started without waiting in between, so they also must not add
        // actions when they overlap.
        for (int i = 0; i < 3; ++i)
            state.loadPref();
        settlePreferences(state);
        // setUp() was not called, so there is no clock timer among the children and the one found
        // belongs to the survey.
        QCOMPARE(state.findChildren<WallClockTimer *>().size(), 1);
        store("survey_at", instantAfterSeconds(7200));
        state.loadPref();
        settlePreferences(state);
        // The action for the old instant is kept beside the new one, not replaced by it.
        QCOMPARE(state.findChildren<WallClockTimer *>().size(), 2); // a new instant is a new action
        QVERIFY(!state.surveyActive());
    }

    // Off tiles and tiles without a task ignore taps; on tiles start their task.
    void tileTaps()
    {
        ScopedDataHome home;
        HomeScreenState state;
        QSignalSpy prompts(&state, &HomeScreenState::showStepOnScale);
        QSignalSpy surveys(&state, &HomeScreenState::surveyStarting);
        // All tiles are off here, so even positions 1 to 3, which have a task, must stay silent.
        for (int position = 1; position <= 10; ++position)
            state.tapTile(position);
        settlePreferences(state);
        QCOMPARE(prompts.size() + surveys.size(), 0);

        const qint64 past = instantAfterSeconds(-5);
        store("survey_at", past);
        store("crucial_symptoms_at", past);
        store("measure_weight_at", past);
        state.loadPref();
        settlePreferences(state);
        QVERIFY(state.surveyActive() && state.followUpActive() && state.weighInActive());
        // With all three tiles on, the positions from 4 upwards still do nothing, because they
        // have no task.
        for (int position = 4; position <= 10; ++position)
            state.tapTile(position);
        settlePreferences(state);
        QCOMPARE(prompts.size() + surveys.size(), 0);

        state.tapTile(3);
        QTRY_COMPARE(surveys.size(), 1);
        // Follow-up and survey share one signal; its argument is true for follow-up and false for
        // the survey.
        QCOMPARE(surveys.at(0).at(0).toBool(), true);
        // Starting a task turns off its own tile only.
        QVERIFY(!state.followUpActive() && state.surveyActive());

        state.tapTile(1);
        QTRY_COMPARE(surveys.size(), 2);
        QCOMPARE(surveys.at(1).at(0).toBool(), false);
        QVERIFY(!state.surveyActive());

        state.tapTile(2);
        // The prompt is there as soon as the tap returns, while the survey signals above have to
        // be waited for.
        QCOMPARE(prompts.size(), 1);
        QVERIFY(state.weighInActive()); // only "Continue" takes the tile out of service
    }

    // "Continue" stores the next weigh-in 7 s ahead and turns the tile off until then.
    void continueWeigh()
    {
        ScopedDataHome home;
        HomeScreenState state;
        store("measure_weight_at", instantAfterSeconds(-5));
        state.loadPref();
        settlePreferences(state);
        QVERIFY(state.weighInActive());
        // Read before the call, so the stored instant can be at most one clock second later than 7
        // s from here.
        const qint64 before = instantNow();
        state.continueWeigh();
        // The tile goes off within the call itself, before anything is written.
        QVERIFY(!state.weighInActive());
        settlePreferences(state);
        const qint64 due = storedFile(home)["measure_weight_at"].get<qint64>();
        QVERIFY(due == before + 7000 || due == before + 8000);
        // Checked again once the write has settled: the old, past instant must not light the tile
        // again.
        QVERIFY(!state.weighInActive());
        QTRY_VERIFY_WITH_TIMEOUT(state.weighInActive(), 9000);
        // The tile may light late but not before the stored instant.
        QVERIFY(QDateTime::currentMSecsSinceEpoch() >= due);
    }

    // The three looks: nothing stored, deferred, running; taps on each.
    void protocolLooks()
    {
        ScopedDataHome home;
        StdoutCapture out;
        HomeScreenState state;
        QSignalSpy offers(&state, &HomeScreenState::showProtocolOffer);
        QSignalSpy running(&state, &HomeScreenState::showProtocolRunning);

        state.loadProtocolPref();
        settlePreferences(state);
        QVERIFY(!state.protocolRunning() && !state.protocolPending() && !state.pulsing());
        QCOMPARE(out.count(QStringLiteral("protocol_dateTime null")), 1);
        // With nothing stored a tap is only logged and opens no dialog.
        state.protocolOnTap();
        QCOMPARE(out.count(QStringLiteral("### tappp")), 1);
        QCOMPARE(offers.size() + running.size(), 0);

        // Stores 0, which means deferred; a missing key means that nothing was offered yet. The
        // two must stay distinct, since only the deferred look pulses and answers a tap with the
        // offer.
        SetProtocolLater();
        QCOMPARE(out.lines().mid(out.lines().size() - 2),
                 QStringList({QStringLiteral("setting 0"), QStringLiteral("set 0")}));
        state.loadProtocolPref();
        settlePreferences(state);
        QVERIFY(state.protocolPending() && !state.protocolRunning() && state.pulsing());
        QCOMPARE(out.count(QStringLiteral("protocol time: 0")), 1);
        state.protocolOnTap();
        QCOMPARE(offers.size(), 1);

        // Accepting the offer replaces the stored 0 with an end in the future, which moves the
        // look from deferred to running.
        state.startProtocolFromOffer();
        settlePreferences(state);
        QVERIFY(state.protocolRunning() && !state.protocolPending() && !state.pulsing());
        QCOMPARE(state.countdownText(), QStringLiteral("3m"));
        // "3m" alone covers everything from 120 s to just under 180 s; this narrows the end to
        // more than 138 s ahead.
        QVERIFY(state.protocolDateTime() > QDateTime::currentMSecsSinceEpoch() + 138000);
        state.protocolOnTap();
        QCOMPARE(running.size(), 1);
        // A tap on a running period leads to the running dialog and must not bring the offer back.
        QCOMPARE(offers.size(), 1);

        // An ended period changes nothing.
        store("protocol_till", instantAfterSeconds(-60));
        state.loadProtocolPref();
        settlePreferences(state);
        QVERIFY(state.protocolRunning());
    }

    // Reloading a running period twice still completes it once, at its end.
    void oneCompletionPerPeriod()
    {
        ScopedDataHome home;
        HomeScreenState state;
        state.setUp();
        QSignalSpy completions(&state, &HomeScreenState::showProtocolComplete);
        const qint64 end = instantAfterSeconds(2);
        store("protocol_till", end);
        state.loadProtocolPref();
        // Asks for a second load of the same period before the first has settled, the case in
        // which a completion could be scheduled twice.
        WidgetNavigator::instance().raiseRefreshPref();
        settlePreferences(state);
        QVERIFY(state.protocolRunning());
        // Waits up to 4 s for an end that lies 2 s ahead.
        QVERIFY(completions.wait(4000));
        QVERIFY(QDateTime::currentMSecsSinceEpoch() >= end);
        QVERIFY(!state.protocolRunning() && !state.protocolPending());
        // wait() returns at the first signal, so a duplicate completion needs this extra half
        // second to show itself.
        QVERIFY(!completions.wait(500));
        QCOMPARE(completions.size(), 1);
        // A load after the end must not start the finished period again.
        state.loadProtocolPref();
        settlePreferences(state);
        QVERIFY(!state.protocolRunning());
    }
};

QTEST_GUILESS_MAIN(TestHomeState)
#include "test_home_state.moc"
