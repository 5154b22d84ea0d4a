// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"
#include "core/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

using Map = Preferences::Map;

namespace {

// Turns the asynchronous read into a blocking one by running the event loop until the callback has
// fired, for at most two seconds. After a timeout the caller gets a default Reply along with the
// warning. The local context object ends with this call, so a late answer cannot write to the
// locals captured here.
Reply<Map> readNow()
{
    Reply<Map> out;
    bool done = false;
    QObject ctx;
    Preferences::instance().readAll(&ctx, [&](const Reply<Map> &s) {
        out = s;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 2000))
        qWarning("preference read did not complete");
    return out;
}

// Blocking counterpart of readNow() for writes. False means either that the store reported a
// failure or that no answer came in time; only the warning tells the two apart.
bool writeNow(const std::string &key, Map value)
{
    bool result = false, done = false;
    QObject ctx;
    Preferences::instance().write(key, std::move(value), &ctx, [&](const Reply<> &written) {
        result = written.ok;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 2000))
        qWarning("preference write did not complete");
    return result;
}

void writeText(const QString &path, const QByteArray &text)
{
    // The store creates its directory only when first used, so a test that plants a file
    // beforehand needs the directory made here.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // In a helper QVERIFY returns only from the helper: the test is marked as failed but its
    // remaining lines still run.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

} // namespace

// Tests the Preferences singleton against real files. Because there is one store per process,
// tests that use it set up a ScopedDataHome first, and resetForTesting() stands for a restart by
// making the store load again. Most go through readNow() and writeNow(), then compare the exact
// bytes on disk. Failures are checked by the reply and by the line printed to stdout.
class TestPreferences : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstStartCreatesDirectoryThenFile()
    {
        ScopedDataHome home;
        const QString file = home.preferencesFile();
        QVERIFY(!QFileInfo::exists(QFileInfo(file).absolutePath()));

        // Reading creates the directory but not the file; the file appears with the first write.
        const auto snapshot = readNow();
        QVERIFY(snapshot.ok);
        QVERIFY(snapshot.value.empty());
        // A key that was never stored reads as 0 or as an empty list, not as an error.
        QCOMPARE(Preferences::instantOf(snapshot.value, "survey_at").value, 0);
        QVERIFY(Preferences::stringListOf(snapshot.value, "crucial_symptoms").value.isEmpty());
        QVERIFY(QFileInfo(QFileInfo(file).absolutePath()).isDir());
        QVERIFY(!QFileInfo::exists(file));

        QVERIFY(writeNow("survey_at", 1700000000000));
        QCOMPARE(readFile(file), QByteArray(R"({"survey_at":1700000000000})"));
    }

    void emptyFileIsLikeNoFile()
    {
        ScopedDataHome home;
        writeText(home.preferencesFile(), "");
        const auto snapshot = readNow();
        QVERIFY(snapshot.ok);
        QVERIFY(snapshot.value.empty());
    }

    // Nothing here waits between calls, so all five requests are queued before the event loop
    // runs. The first read must still see 1000, although 3000 has been requested by the time it is
    // answered.
    void unawaitedWritesAndReadsServeInCallOrder()
    {
        ScopedDataHome home;
        QList<qint64> seen;
        QObject ctx;
        auto &store = Preferences::instance();
        store.write("survey_at", 1000);
        store.readAll(&ctx, [&](const auto &s) { seen << Preferences::instantOf(s.value, "survey_at").value; });
        store.write("measure_weight_at", 2000);
        store.write("survey_at", 3000);
        store.readAll(&ctx, [&](const auto &s) { seen << Preferences::instantOf(s.value, "survey_at").value; });
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen, (QList<qint64>{1000, 3000}));
        // survey_at stays in front of measure_weight_at although it was written last: replacing a
        // value keeps the key's place.
        QCOMPARE(readFile(home.preferencesFile()), QByteArray(R"({"survey_at":3000,"measure_weight_at":2000})"));
    }

    // Members the program does not know must come through a rewrite untouched, nested values
    // included. A replaced key such as protocol_till keeps its position and a new one is added at
    // the end.
    void unknownMembersAndOrderSurviveARewrite()
    {
        ScopedDataHome home;
        writeText(home.preferencesFile(), R"({"zeta":{"a":[1,2]},"protocol_till":5,"alpha":"x"})");
        QVERIFY(writeNow("crucial_symptoms", Map::array({"cough", "fever"})));
        QVERIFY(writeNow("protocol_till", 0));
        QCOMPARE(readFile(home.preferencesFile()),
                 QByteArray(R"({"zeta":{"a":[1,2]},"protocol_till":0,"alpha":"x","crucial_symptoms":["cough","fever"]})"));
        // After a restart the same map comes back.
        Preferences::instance().resetForTesting();
        const auto snapshot = readNow();
        QCOMPARE(Preferences::stringListOf(snapshot.value, "crucial_symptoms").value, (QStringList{"cough", "fever"}));
    }

    void emptyXdgDataHomeFallsBackToHome()
    {
        ScopedDataHome unused;
        QTemporaryDir fakeHome;
        const QByteArray savedHome = qgetenv("HOME");
        // The XDG base directory rules treat an empty variable like an unset one, so the path must
        // come from HOME.
        qputenv("XDG_DATA_HOME", "");
        qputenv("HOME", QFile::encodeName(fakeHome.path()));
        Preferences::instance().resetForTesting();
        const QString path = Preferences::locateFile().value;
        // Restored before the checks, because a failing QVERIFY returns at once and would leave
        // the later tests with the temporary HOME.
        qputenv("HOME", savedHome);
        QVERIFY(path.startsWith(fakeHome.path() + "/.local/share/"));
        QVERIFY(path.endsWith("/shared_preferences.json"));
    }

    // With neither variable set there is no place for the file. Write and read must both report
    // failure, and the printed error must come first in the output.
    void noHomeFailsAndSaysSo()
    {
        ScopedDataHome unused;
        const QByteArray savedHome = qgetenv("HOME");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("HOME");
        Preferences::instance().resetForTesting();
        StdoutCapture out;
        const bool ok = writeNow("survey_at", 1);
        const auto snapshot = readNow();
        const QString printed = out.text();
        qputenv("HOME", savedHome);
        QVERIFY(!ok);
        QVERIFY(!snapshot.ok);
        QVERIFY(printed.startsWith("Error saving preferences to disk: "));
    }

    void unwritableDirectoryKeepsValueInMemory()
    {
        if (::geteuid() == 0)
            QSKIP("root ignores directory permissions");
        ScopedDataHome home;
        const QString dir = QFileInfo(home.preferencesFile()).absolutePath();
        QVERIFY(readNow().ok); // creates the directory
        // Mode 0500 lets the owner list and enter the directory but not create or rename files in
        // it, so saving fails while the earlier load remains valid.
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0500) == 0);
        StdoutCapture out;
        const bool ok = writeNow("survey_at", 42);
        const QString printed = out.text();
        ::chmod(QFile::encodeName(dir).constData(), 0700);
        QVERIFY(!ok);
        QCOMPARE(printed.count("Error saving preferences to disk: "), 1);
        // The reply was false because the disk was not reached, yet the value is kept and served
        // from memory.
        QCOMPARE(Preferences::instantOf(readNow().value, "survey_at").value, 42);
    }

    void unreadableFileKeepsValueInMemory()
    {
        // Works as root too: a directory where the file should be can be neither read nor replaced.
        ScopedDataHome home;
        QVERIFY(QDir().mkpath(home.preferencesFile()));
        StdoutCapture out;
        const bool ok = writeNow("survey_at", 42);
        const QString printed = out.text();
        QVERIFY(!ok);
        QVERIFY(printed.contains("Error saving preferences to disk: "));
        // Unlike in the previous test, the store has never managed to load here. It reports that
        // instead of passing off the one value in memory as the full contents.
        QVERIFY(!readNow().ok);
        // Once the file can be loaded again, the value written meanwhile is still there.
        QVERIFY(QDir(home.preferencesFile()).removeRecursively());
        // This read loads successfully, as a missing file counts as empty, and the pending 42 is
        // laid over the result.
        QCOMPARE(Preferences::instantOf(readNow().value, "survey_at").value, 42);
    }

    void corruptFileIsSetAsideAndStoreRecovers_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The rows cover the ways a file can be unusable: JSON that breaks off, valid JSON whose
        // top level is not an object, and a byte, FF, that UTF-8 never contains.
        QTest::newRow("not json") << QByteArray("{\"survey_at\":17");
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("number") << QByteArray("12");
        QTest::newRow("bad utf-8") << QByteArray("{\"a\":\"\xff\"}");
    }
    void corruptFileIsSetAsideAndStoreRecovers()
    {
        QFETCH(QByteArray, content);
        ScopedDataHome home;
        writeText(home.preferencesFile(), content);
        StdoutCapture out;
        const auto snapshot = readNow();
        const QString printed = out.text();
        // Damage is not reported as a read failure: the store starts again empty, and the printed
        // line is the only sign.
        QVERIFY(snapshot.ok);
        QVERIFY(snapshot.value.empty());
        QCOMPARE(printed.count('\n'), 1);
        // The damaged content is moved aside byte for byte, so it can still be recovered by hand.
        QCOMPARE(readFile(home.preferencesFile() + ".corrupt"), content);
        QVERIFY(writeNow("measure_weight_at", 7000));
        QCOMPARE(readFile(home.preferencesFile()), QByteArray(R"({"measure_weight_at":7000})"));
    }

    // Each damage found at a load is kept, newest as ".corrupt", and only the last few; the one
    // printed line names where it went.
    void earlierCorruptFilesAreKept()
    {
        ScopedDataHome home;
        const QString file = home.preferencesFile();
        // Two rounds more than are kept, so that the oldest files must be dropped. If kCorruptKept
        // were 3, rounds 0 to 4 would run and "broken 4", "broken 3" and "broken 2" would remain.
        const int rounds = Preferences::kCorruptKept + 2;
        for (int round = 0; round < rounds; ++round) {
            writeText(file, "broken " + QByteArray::number(round));
            // Forces a new load; otherwise the store could answer from memory and not see the
            // newly broken file.
            Preferences::instance().resetForTesting();
            StdoutCapture out;
            QVERIFY(readNow().ok);
            QCOMPARE(out.text(), QStringLiteral("Preferences file is not a JSON object; moved it to %1 and started afresh\n")
                                     .arg(file + ".corrupt"));
        }
        QVERIFY(!QFile::exists(file));
        for (int n = 0; n < Preferences::kCorruptKept; ++n) {
            // The newest has no number, and older ones follow as ".corrupt.1", ".corrupt.2" and so
            // on, so a higher n means an earlier round.
            const QString aside = file + ".corrupt" + (n ? "." + QString::number(n) : QString());
            QCOMPARE(readFile(aside), "broken " + QByteArray::number(rounds - 1 - n));
        }
        QVERIFY(!QFile::exists(file + ".corrupt." + QString::number(Preferences::kCorruptKept)));
    }

    // Each reader's result as one text: the value, or "error: " and the error.
    void typedReaders_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("list");
        QTest::newRow("absent") << QByteArray("{}") << "0" << "";
        // A stored null counts as absent for both readers.
        QTest::newRow("null") << QByteArray(R"({"k":null})") << "0" << "";
        QTest::newRow("values") << QByteArray(R"({"k":1700000000000})") << "1700000000000"
                                << "error: preference k is not a list";
        QTest::newRow("list") << QByteArray(R"({"k":["cough","fever"]})") << "error: preference k is not an integer"
                              << "cough,fever";
        QTest::newRow("text") << QByteArray(R"({"k":"soon"})") << "error: preference k is not an integer"
                              << "error: preference k is not a list";
        // One wrong element makes the whole list an error; the valid "cough" is not returned by
        // itself.
        QTest::newRow("list with a number") << QByteArray(R"({"k":["cough",1]})")
                                            << "error: preference k is not an integer"
                                            << "error: preference k holds a value that is not a text";
        // A fraction is refused, not rounded to 1 or 2.
        QTest::newRow("fraction") << QByteArray(R"({"k":1.5})") << "error: preference k is not an integer"
                                  << "error: preference k is not a list";
    }
    void typedReaders()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, instant);
        QFETCH(QString, list);
        const Map map = Map::parse(stored.constData());
        const auto instantRead = Preferences::instantOf(map, "k");
        const auto listRead = Preferences::stringListOf(map, "k");
        QCOMPARE(instantRead.ok ? QString::number(instantRead.value) : "error: " + instantRead.error, instant);
        QCOMPARE(listRead.ok ? listRead.value.join(',') : "error: " + listRead.error, list);
    }

    void completionIsDroppedWithItsContext()
    {
        ScopedDataHome home;
        bool called = false;
        auto *ctx = new QObject;
        Preferences::instance().readAll(ctx, [&](const auto &) { called = true; });
        // The context goes away before the event loop has had a chance to deliver the answer. The
        // callback must then be dropped, as it may refer to things that ended with the context.
        delete ctx;
        QCoreApplication::processEvents();
        // The second pass catches a callback that the first one would only have queued.
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"
