// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/Pulse.h"

#include <QSignalSpy>
#include <QtTest>

// The pulse's steps: a triangle from 0 to 1 in `duration` and back, in `rate` steps a second,
// each tick showing the step nearest to the time since the start.
class TestPulse : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void valueAt_data()
    {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<int>("rate");
        QTest::addColumn<qreal>("value");
        QTest::newRow("start") << qint64(0) << 20 << 0.0;
        QTest::newRow("a quarter") << qint64(250) << 20 << 0.25;
        QTest::newRow("nearest step below") << qint64(274) << 20 << 0.25;
        QTest::newRow("nearest step above") << qint64(276) << 20 << 0.3;
        QTest::newRow("bright at one second") << qint64(1000) << 20 << 1.0;
        QTest::newRow("falling") << qint64(1500) << 20 << 0.5;
        QTest::newRow("dark at two seconds") << qint64(2000) << 20 << 0.0;
        QTest::newRow("the next cycle") << qint64(2000 * 1000 + 750) << 20 << 0.75;
        QTest::newRow("coarser steps") << qint64(100) << 4 << 0.0;
        QTest::newRow("coarser steps, one up") << qint64(130) << 4 << 0.25;
        QTest::newRow("a clock gone back") << qint64(-40) << 20 << 0.0;
    }
    void valueAt()
    {
        QFETCH(qint64, elapsed);
        QFETCH(int, rate);
        QFETCH(qreal, value);
        QCOMPARE(Pulse::valueAt(elapsed, 1000, rate), value);
    }

    // Starting shows the first step at once; stopping rests at 1 and stops the ticks.
    void startAndStop()
    {
        Pulse pulse;
        pulse.setRate(20);
        QCOMPARE(pulse.value(), 1.0);
        QSignalSpy changes(&pulse, &Pulse::valueChanged);
        pulse.setRunning(true);
        QCOMPARE(pulse.value(), 0.0);
        QTRY_VERIFY(pulse.value() > 0.0);
        pulse.setRunning(false);
        QCOMPARE(pulse.value(), 1.0);
        const qsizetype seen = changes.size();
        QVERIFY(!changes.wait(200));
        QCOMPARE(changes.size(), seen);
    }
};

QTEST_GUILESS_MAIN(TestPulse)
#include "test_pulse.moc"
