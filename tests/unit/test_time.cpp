// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DateFormats.h"
#include "core/Instants.h"
#include "core/TimeZones.h"
#include "core/WallClockTimer.h"

#include "TestEnv.h"

#include <QDateTime>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {
// Atomic because timerfd_settime below reads it on whichever thread makes the call. While it is
// true, every arming through that wrapper in this process fails, so a test keeps it set only
// around the call that has to fail.
std::atomic<bool> g_settimeFails{false};
}

// Stands in for the C library's wrapper (the shell's library is linked statically into this
// test, so its calls come here): fails on demand as the kernel may, passes through otherwise.
extern "C" int timerfd_settime(int fd, int flags, const itimerspec *value, itimerspec *old) noexcept
{
    if (g_settimeFails) {
        errno = ENOMEM;
        return -1;
    }
    // By system call number, since calling timerfd_settime by name here would enter this same
    // function again. syscall() also reports failure as -1 with errno set, so callers see the
    // usual contract.
    return int(::syscall(SYS_timerfd_settime, fd, flags, value, old));
}

class TestTime : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void patterns_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("afternoon is 12-hour") << "2024-01-05T13:05:00" << "hh:mm" << "01:05";
        QTest::newRow("half past midnight") << "2024-01-05T00:30:00" << "hh:mm" << "12:30";
        QTest::newRow("noon") << "2024-01-05T12:00:00" << "hh:mm" << "12:00";
        QTest::newRow("weekday") << "2024-01-05T13:05:00" << "EEEE" << "Friday";
        // kk counts the hours from 1 to 24, so the hour after midnight is 24 while the date stays
        // that of the new day: 00:30:09 on the 5th gives 2024-01-05 and 24:30:09. From 01 to 23 it
        // reads like the plain 24-hour clock.
        QTest::newRow("kk after midnight") << "2024-01-05T00:30:09" << "yyyy-MM-dd – kk:mm:ss" << "2024-01-05 – 24:30:09";
        QTest::newRow("kk in the afternoon") << "2024-03-10T13:05:07" << "yyyy-MM-dd – kk:mm:ss" << "2024-03-10 – 13:05:07";
    }
    void patterns()
    {
        QFETCH(QString, local);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        // The text has no offset, so it is read as local time and formatted back in local time:
        // the expected texts hold in whatever zone the test runs.
        const qint64 ms = QDateTime::fromString(local, Qt::ISODate).toMSecsSinceEpoch();
        QCOMPARE(DateFormats::pattern(ms, pattern), expected);
    }

    void skeletonGivesLongDate()
    {
        const qint64 ms = QDateTime::fromString("2024-01-05T13:05:00", Qt::ISODate).toMSecsSinceEpoch();
        QCOMPARE(DateFormats::skeleton(ms, "yMMMMd"), QStringLiteral("January 5, 2024"));
    }

    // The home screen's formatters are built on a thread at start and taken over at first use,
    // unless the zone changed meanwhile: they hold the zone they were built in.
    void preparedFormatsFollowTheZone()
    {
        const QByteArray oldTz = qgetenv("TZ");
        // The Z pins the instant: 12:05 UTC is 13:05 in Berlin in January (01:05 with hh) and
        // 17:35 in Kolkata (05:35).
        const qint64 ms = QDateTime::fromString("2024-01-05T12:05:00Z", Qt::ISODate).toMSecsSinceEpoch();
        qputenv("TZ", "Europe/Berlin");
        TimeZones::instance().reload();
        {
            QObject owner;
            DateFormats::prepareInBackground(&owner);
            QCOMPARE(DateFormats::pattern(ms, "hh:mm"), QStringLiteral("01:05"));
            QCOMPARE(DateFormats::pattern(ms, "EEEE"), QStringLiteral("Friday"));
            QCOMPARE(DateFormats::skeleton(ms, "yMMMMd"), QStringLiteral("January 5, 2024"));
        }
        {
            QObject owner;
            DateFormats::prepareInBackground(&owner);
            // Changed between the preparation and the first use: formatters still holding Berlin
            // would give 01:05 below.
            qputenv("TZ", "Asia/Kolkata");
            TimeZones::instance().reload();
            QCOMPARE(DateFormats::pattern(ms, "hh:mm"), QStringLiteral("05:35"));
        }
        {
            // Never taken over: the owner joins the thread.
            QObject owner;
            DateFormats::prepareInBackground(&owner);
        }
        qputenv("TZ", oldTz);
        TimeZones::instance().reload();
    }

    void instantsAreWholeLocalSeconds()
    {
        // Cut to the whole second: at 10:00:00.900 this is 10:00:00.000 and the instant expected
        // is 10:00:07.000. The upper bound leaves room for a second that ends between the two
        // clock readings, giving 10:00:08.000.
        const qint64 before = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000;
        const qint64 in7 = instantAfterSeconds(7);
        QCOMPARE(in7 % 1000, 0);
        QVERIFY(in7 >= before + 7000);
        QVERIFY(in7 <= before + 8000);
    }

    void passedInstantRunsOnNextLoopTurn()
    {
        QObject ctx;
        int runs = 0;
        WallClockTimer::singleShot(QDateTime::currentMSecsSinceEpoch() - 60000, &ctx, [&] { ++runs; });
        QCOMPARE(runs, 0); // never synchronously
        QCoreApplication::processEvents();
        QCOMPARE(runs, 1);
        // A second turn of the loop shows that the task does not repeat.
        QCoreApplication::processEvents();
        QCOMPARE(runs, 1);
    }

    void futureInstantRunsAtItsWallTime()
    {
        QObject ctx;
        qint64 ranAt = 0;
        const qint64 due = QDateTime::currentMSecsSinceEpoch() + 300;
        WallClockTimer::singleShot(due, &ctx, [&] { ranAt = QDateTime::currentMSecsSinceEpoch(); });
        QTRY_VERIFY(ranAt != 0);
        QVERIFY(ranAt >= due);
    }

    // A timerfd that cannot be armed must not stop the clock for ever: one line, and the task
    // still runs at its instant.
    void failedArmingFallsBackToAPlainTimer()
    {
        g_settimeFails = true;
        StdoutCapture out;
        QObject ctx;
        qint64 ranAt = 0;
        const qint64 due = QDateTime::currentMSecsSinceEpoch() + 300;
        WallClockTimer::singleShot(due, &ctx, [&] { ranAt = QDateTime::currentMSecsSinceEpoch(); });
        // Cleared straight after the call, so the failure has to happen while singleShot arms the
        // timer; later armings reach the kernel.
        g_settimeFails = false;
        QTRY_VERIFY(ranAt != 0);
        // The plain timer may run up to 2 ms early, which the timerfd test above does not allow.
        // On failure the difference is printed, negative when early.
        QVERIFY2(ranAt >= due - 2, qPrintable(QString::number(ranAt - due)));
        QCOMPARE(out.lines(),
                 QStringList{QStringLiteral("Wall-clock timer: timerfd_settime failed (%1); using a plain timer")
                                 .arg(QString::fromLocal8Bit(std::strerror(ENOMEM)))});
    }

    void disposalCancels()
    {
        int runs = 0;
        auto *ctx = new QObject;
        WallClockTimer::singleShot(QDateTime::currentMSecsSinceEpoch() + 100, ctx, [&] { ++runs; });
        // Already due, so it waits only for the next loop turn; deleting the context has to drop
        // this one as well as the one still 100 ms away.
        WallClockTimer::singleShot(QDateTime::currentMSecsSinceEpoch() - 100, ctx, [&] { ++runs; });
        delete ctx;
        WallClockTimer probe;
        bool probed = false;
        // Due after both cancelled tasks, so the loop runs past their instants before runs is
        // checked. Without that wait, runs would be 0 simply because no events had been handled.
        probe.start(QDateTime::currentMSecsSinceEpoch() + 250, [&] { probed = true; });
        QTRY_VERIFY(probed);
        QCOMPARE(runs, 0);
    }

    void restartReplacesTheInstant()
    {
        WallClockTimer timer;
        int first = 0, second = 0;
        // Already passed, so its task is due on the next loop turn: the second start has to
        // withdraw that too, or first would become 1 while the loop waits for second.
        timer.start(QDateTime::currentMSecsSinceEpoch() - 1, [&] { ++first; });
        timer.start(QDateTime::currentMSecsSinceEpoch() + 100, [&] { ++second; });
        QTRY_COMPARE(second, 1);
        QCOMPARE(first, 0);
        QVERIFY(!timer.isActive());
    }
};

QTEST_GUILESS_MAIN(TestTime)
#include "test_time.moc"
