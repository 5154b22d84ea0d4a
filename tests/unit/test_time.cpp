#include "core/DateFormats.h"
#include "core/Instants.h"
#include "core/WallClockTimer.h"

#include <QDateTime>
#include <QtTest>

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
        QTest::newRow("kk after midnight") << "2024-01-05T00:30:09" << "yyyy-MM-dd – kk:mm:ss" << "2024-01-05 – 24:30:09";
        QTest::newRow("kk in the afternoon") << "2024-03-10T13:05:07" << "yyyy-MM-dd – kk:mm:ss" << "2024-03-10 – 13:05:07";
    }
    void patterns()
    {
        QFETCH(QString, local);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        const qint64 ms = QDateTime::fromString(local, Qt::ISODate).toMSecsSinceEpoch();
        QCOMPARE(DateFormats::pattern(ms, pattern), expected);
    }

    void skeletonGivesLongDate()
    {
        const qint64 ms = QDateTime::fromString("2024-01-05T13:05:00", Qt::ISODate).toMSecsSinceEpoch();
        QCOMPARE(DateFormats::skeleton(ms, "yMMMMd"), QStringLiteral("January 5, 2024"));
    }

    void instantsAreWholeLocalSeconds()
    {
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

    void disposalCancels()
    {
        int runs = 0;
        auto *ctx = new QObject;
        WallClockTimer::singleShot(QDateTime::currentMSecsSinceEpoch() + 100, ctx, [&] { ++runs; });
        WallClockTimer::singleShot(QDateTime::currentMSecsSinceEpoch() - 100, ctx, [&] { ++runs; });
        delete ctx;
        WallClockTimer probe;
        bool probed = false;
        probe.start(QDateTime::currentMSecsSinceEpoch() + 250, [&] { probed = true; });
        QTRY_VERIFY(probed);
        QCOMPARE(runs, 0);
    }

    void restartReplacesTheInstant()
    {
        WallClockTimer timer;
        int first = 0, second = 0;
        timer.start(QDateTime::currentMSecsSinceEpoch() - 1, [&] { ++first; });
        timer.start(QDateTime::currentMSecsSinceEpoch() + 100, [&] { ++second; });
        QTRY_COMPARE(second, 1);
        QCOMPARE(first, 0);
        QVERIFY(!timer.isActive());
    }
};

QTEST_GUILESS_MAIN(TestTime)
#include "test_time.moc"
