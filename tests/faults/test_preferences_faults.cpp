// SPDX-License-Identifier: GPL-3.0-or-later
// The preference store under faults the device meets: power cuts and crashes in the middle of
// a write, a read-only or full data partition, a missing home.
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QtTest>

#include <nlohmann/json.hpp>

namespace {

const char kApp[] = "tavik-pref-writer";

QString helperPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kApp);
}

// Last "committed TAG SEQ" line of the storm's output; -1 when none.
int lastCommitted(const QByteArray &out)
{
    int seq = -1;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 3 && f[0] == "committed")
            seq = f[2].toInt();
    }
    return seq;
}

// Why new user and mount namespaces cannot be made here (unshare -rm, then a tmpfs mounted in
// them); empty when they can.
QString namespacesMissing()
{
    QProcess p;
    p.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                                        QStringLiteral("mount -t tmpfs -o size=64k none /tmp")});
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("unprivileged user namespaces are not available here (unshare -rm: %1)")
            .arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed() + p.errorString());
    return {};
}

// Runs the writer's steps in new user and mount namespaces, after `setup` (shell commands run
// there first, as the namespace's root). Returns what it printed, line by line, and a last line
// saying so when it did not end well or printed on standard error.
QStringList runSteps(const QString &dataHome, const QString &setup, const QStringList &steps)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("unshare"), QStringList{QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                   setup + QStringLiteral(" && exec \"$0\" steps \"$@\""), helperPath()}
                                           + steps);
    const bool ended = p.waitForFinished(30000);
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !err.isEmpty())
        lines.append(QStringLiteral("<the writer ended: %1, exit code %2, standard error: %3>")
                         .arg(ended ? QStringLiteral("yes") : QStringLiteral("no"))
                         .arg(p.exitCode())
                         .arg(err));
    return lines;
}

bool canBindReadOnly()
{
    QProcess p;
    p.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                        QStringLiteral("mount --bind /tmp /tmp && mount -o remount,bind,ro /tmp")});
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

class TestPreferencesFaults : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY2(QFile::exists(helperPath()), qPrintable(helperPath())); }

    // SIGKILL at a random moment of a storm of writes, 200 times: the file always parses, keeps
    // the members it does not know, and holds the last committed state or the one after it.
    void killedDuringWriteStorm()
    {
        QTemporaryDir home;
        const QString dir = home.path() + QLatin1Char('/') + QLatin1String(kApp);
        QVERIFY(QDir().mkpath(dir));
        const QString file = dir + QStringLiteral("/shared_preferences.json");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(R"({"unknown_member":"kept","state":{"tag":-1,"seq":0}})");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());

        int prevTag = -1, prevSeq = 0, killedMidStorm = 0;
        auto *rng = QRandomGenerator::global();
        for (int tag = 0; tag < 200; ++tag) {
            QProcess writer;
            writer.setProcessEnvironment(env);
            writer.start(helperPath(), {QStringLiteral("storm"), QString::number(tag)});
            QVERIFY(writer.waitForStarted());
            // Half the kills wait for the storm to be under way; the others may land during
            // start-up or the first write.
            if (tag % 2)
                writer.waitForReadyRead(5000);
            QThread::usleep(rng->bounded(20000));
            writer.kill();
            QVERIFY(writer.waitForFinished(5000));
            const int last = lastCommitted(writer.readAllStandardOutput());
            killedMidStorm += last >= 0;

            const QByteArray text = readFile(file);
            const auto json = nlohmann::json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
            QVERIFY2(json.is_object(), qPrintable(QStringLiteral("run %1: file does not parse: %2").arg(tag).arg(QString::fromUtf8(text.left(200)))));
            QCOMPARE(json.value("unknown_member", std::string()), std::string("kept"));
            const int fileTag = json["state"].value("tag", -2);
            const int fileSeq = json["state"].value("seq", -2);
            const bool old = fileTag == prevTag && fileSeq == prevSeq;
            const bool fresh = fileTag == tag && (fileSeq == last || fileSeq == last + 1);
            QVERIFY2(last < 0 ? (old || fresh) : fresh,
                     qPrintable(QStringLiteral("run %1, last committed %2: file holds tag %3 seq %4 (before: %5/%6)")
                                    .arg(tag).arg(last).arg(fileTag).arg(fileSeq).arg(prevTag).arg(prevSeq)));
            prevTag = fileTag;
            prevSeq = fileSeq;
        }
        QVERIFY2(killedMidStorm > 50, "too few kills landed during the storm to mean anything");
        // Each kill in the middle of a write can leave the writer's temporary file behind.
        const int leftovers = QDir(dir).entryList(QDir::Files).size() - 1;
        if (leftovers > 0)
            qInfo("%d temporary files left beside the preferences after the kills", leftovers);
    }

    // A data directory that cannot take the file: the writer says what failed, keeps the value
    // in memory, goes on running, and the old file (where there is one) is untouched.
    void unwritableDataDirectory_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("readable"); // the old file still loads, so a read sees the value
        QTest::newRow("read-only mount") << "ro" << "cannot open" << true;
        QTest::newRow("file where the directory goes") << "file" << "cannot create directory" << false;
        QTest::newRow("disk full") << "full" << "cannot write" << true;
        QTest::newRow("no HOME, no XDG_DATA_HOME") << "nohome" << "neither XDG_DATA_HOME nor HOME is set" << false;
    }
    // A package upgrade renames a new binary over the running one, so /proc/self/exe then
    // reads ".../tavik-pref-writer (deleted)": a write made after that still goes to the
    // folder the process started with.
    void writeAfterTheBinaryWasReplaced()
    {
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("bin"));
        const QString data = root.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(bin));
        const QString installed = bin + QLatin1Char('/') + QLatin1String(kApp);
        QVERIFY(QFile::copy(helperPath(), installed));

        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        writer.setProcessEnvironment(env);
        writer.start(installed, {QStringLiteral("upgrade"), QStringLiteral("survey_note"), QStringLiteral("kept")});
        QVERIFY(writer.waitForStarted());
        QVERIFY(writer.waitForReadyRead(10000));
        QCOMPARE(writer.readLine(), QByteArray("ready\n"));

        // As dpkg does: the new file is written beside the old one and renamed over it.
        const QString unpacked = installed + QStringLiteral(".dpkg-new");
        QVERIFY(QFile::copy(helperPath(), unpacked));
        QCOMPARE(::rename(QFile::encodeName(unpacked).constData(), QFile::encodeName(installed).constData()), 0);
        const QString link = QFileInfo(QStringLiteral("/proc/%1/exe").arg(writer.processId())).symLinkTarget();
        QVERIFY2(link.endsWith(QStringLiteral(" (deleted)")), qPrintable(link));

        writer.write("go\n");
        QVERIFY(writer.waitForFinished(10000));
        const QList<QByteArray> out = writer.readAllStandardOutput().split('\n');
        QCOMPARE(out.value(0), QByteArray("write ok"));
        const QString expected = data + QLatin1Char('/') + QLatin1String(kApp) + QStringLiteral("/shared_preferences.json");
        QCOMPARE(QString::fromLocal8Bit(out.value(1)), expected);
        QCOMPARE(readFile(expected), QByteArray(R"({"survey_note":"kept"})"));
        QCOMPARE(QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QLatin1String(kApp)});
    }

    // Without /proc/self/exe the program's name, and so its folder, is unknown: no file is
    // written anywhere (least of all in the data home itself), every read and write fails
    // naming why, and the log says so once, however many requests come.
    void unknownProgramNameFailsEveryRequest()
    {
        const QString missing = namespacesMissing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        QTemporaryDir data;
        const QStringList out = runSteps(data.path(), QStringLiteral("mount -t tmpfs none /proc"),
                                         {QStringLiteral("read"), QStringLiteral("write:survey_at=1"),
                                          QStringLiteral("read"), QStringLiteral("write:measure_weight_at=2")});
        const QString why = QStringLiteral("the preferences folder is unknown: /proc/self/exe cannot be read (%1)")
                                .arg(QString::fromLocal8Bit(::strerror(ENOENT)));
        QCOMPARE(out, (QStringList{
                          QStringLiteral("Preferences are neither read nor saved in this run: ") + why,
                          QStringLiteral("read failed: ") + why,
                          QStringLiteral("Error saving preferences to disk: ") + why,
                          QStringLiteral("write survey_at failed"),
                          QStringLiteral("read failed: ") + why,
                          QStringLiteral("Error saving preferences to disk: ") + why,
                          QStringLiteral("write measure_weight_at failed"),
                      }));
        QCOMPARE(QDir(data.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A real full disk (a small tmpfs, full before the first load) and then a read-only folder:
    // each failed write leaves the old file byte for byte and no temporary file beside it, says
    // so in one line, keeps the value for later reads, and the first write that can reach the
    // disk again saves everything kept meanwhile.
    void fullDiskThenReadOnlyFolderLosesNothing()
    {
        const QString missing = namespacesMissing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        QTemporaryDir root;
        const QString data = root.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data));
        const QByteArray old = R"({"survey_at":"old","zeta":{"kept":[1,2]}})";
        {
            QFile f(root.filePath(QStringLiteral("old.json")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        // $D is the writer's folder on the tmpfs, $R the test's own folder beside it.
        const QString setup = QStringLiteral(
            "export R=\"%1\" D=\"$XDG_DATA_HOME/%2\" && mount -t tmpfs -o size=64k none \"$XDG_DATA_HOME\" && mkdir \"$D\""
            " && cp \"$R/old.json\" \"$D/shared_preferences.json\""
            " && { dd if=/dev/zero of=\"$XDG_DATA_HOME/filler\" bs=4k 2>/dev/null; true; }")
                                  .arg(root.path(), QLatin1String(kApp));
        const QString sameAs = QStringLiteral(
            "sh:if cmp -s \"$D/shared_preferences.json\" \"$R/%1\"; then echo 'file unchanged'; else echo \"file now $(cat "
            "\"$D/shared_preferences.json\")\"; fi; echo folder holds $(ls -A \"$D\")");
        const QString show = QStringLiteral("sh:echo \"file $(cat \"$D/shared_preferences.json\")\"");
        const QStringList out = runSteps(
            data, setup,
            {QStringLiteral("write:measure_weight_at=7000"), QStringLiteral("read"), sameAs.arg(QStringLiteral("old.json")),
             QStringLiteral("write:survey_at=new"), QStringLiteral("sh:rm \"$XDG_DATA_HOME/filler\""),
             QStringLiteral("write:crucial_symptoms_at=0"), show,
             QStringLiteral("sh:cp \"$D/shared_preferences.json\" \"$R/saved.json\""),
             QStringLiteral("sh:mount --bind \"$D\" \"$D\" && mount -o remount,bind,ro \"$D\""),
             QStringLiteral("write:protocol_till=140000"), QStringLiteral("read"), sameAs.arg(QStringLiteral("saved.json")),
             QStringLiteral("sh:umount \"$D\""), QStringLiteral("write:survey_at=last"), show});

        const QString full = QString::fromLocal8Bit(::strerror(ENOSPC));
        const QStringList expected{
            QStringLiteral("Error saving preferences to disk: *") + full,
            QStringLiteral("write measure_weight_at failed"),
            QStringLiteral(R"(read {"survey_at":"old","zeta":{"kept":[1,2]},"measure_weight_at":"7000"})"),
            QStringLiteral("file unchanged"),
            QStringLiteral("folder holds shared_preferences.json"),
            QStringLiteral("Error saving preferences to disk: *") + full,
            QStringLiteral("write survey_at failed"),
            QStringLiteral("write crucial_symptoms_at ok"),
            QStringLiteral(R"(file {"survey_at":"new","zeta":{"kept":[1,2]},"measure_weight_at":"7000","crucial_symptoms_at":"0"})"),
            QStringLiteral("Error saving preferences to disk: cannot open *"),
            QStringLiteral("write protocol_till failed"),
            QStringLiteral(R"(read {"survey_at":"new","zeta":{"kept":[1,2]},"measure_weight_at":"7000","crucial_symptoms_at":"0","protocol_till":"140000"})"),
            QStringLiteral("file unchanged"),
            QStringLiteral("folder holds shared_preferences.json"),
            QStringLiteral("write survey_at ok"),
            QStringLiteral(R"(file {"survey_at":"last","zeta":{"kept":[1,2]},"measure_weight_at":"7000","crucial_symptoms_at":"0","protocol_till":"140000"})"),
        };
        const QString printed = out.join(QLatin1Char('\n'));
        QVERIFY2(out.size() == expected.size(), qPrintable(printed));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QString &want = expected.at(i);
            const qsizetype star = want.indexOf(QLatin1Char('*'));
            const bool match = star < 0 ? out.at(i) == want
                                        : out.at(i).startsWith(want.left(star)) && out.at(i).endsWith(want.mid(star + 1));
            QVERIFY2(match, qPrintable(QStringLiteral("line %1 should be \"%2\":\n%3").arg(i).arg(want, printed)));
        }
    }

    void unwritableDataDirectory()
    {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        QFETCH(bool, readable);
        QTemporaryDir home;
        const QString dir = home.path() + QLatin1Char('/') + QLatin1String(kApp);
        const QString file = dir + QStringLiteral("/shared_preferences.json");
        const QByteArray old = R"({"survey_at":1})";
        if (setup == QLatin1String("file")) {
            QFile f(dir);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(dir));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        QString program = helperPath();
        QStringList args{QStringLiteral("once"), QStringLiteral("note"), QString(64 * 1024, QLatin1Char('n'))};
        if (setup == QLatin1String("ro")) {
            if (!canBindReadOnly())
                QSKIP("no mount namespace here (unshare -m); the file-in-place row covers the case");
            args = QStringList{QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                               QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && shift && exec \"$@\""),
                               QStringLiteral("sh"), home.path(), program} + args;
            program = QStringLiteral("unshare");
        } else if (setup == QLatin1String("full")) {
            args = QStringList{QStringLiteral("--fsize"), QStringLiteral("4096")} + args;
        } else if (setup == QLatin1String("nohome")) {
            env.remove(QStringLiteral("XDG_DATA_HOME"));
            env.remove(QStringLiteral("HOME"));
        }

        QProcess writer;
        writer.setProcessEnvironment(env);
        writer.start(program, args);
        QVERIFY(writer.waitForFinished(20000));
        const QString out = QString::fromUtf8(writer.readAllStandardOutput());
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QVERIFY2(writer.exitCode() == 0, qPrintable(out + QString::fromUtf8(writer.readAllStandardError())));
        QVERIFY2(out.contains(QStringLiteral("Error saving preferences to disk: ")) && out.contains(reason), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("write failed\n")), qPrintable(out));
        QVERIFY2(out.contains(readable ? QStringLiteral("read nnnn") : QStringLiteral("read <none>")), qPrintable(out));
        if (setup == QLatin1String("ro") || setup == QLatin1String("full"))
            QCOMPARE(readFile(file), old);
    }
};

QTEST_GUILESS_MAIN(TestPreferencesFaults)
#include "test_preferences_faults.moc"
