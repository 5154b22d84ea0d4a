// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/CloudSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Points the settings file at a temporary path for one test.
class ScopedSettingsFile
{
public:
    // The path lies in a fresh temporary directory, so until write() is called the variable names
    // a file that does not exist, which is the no-file case. m_dir is declared last but is
    // constructed before this body runs, so path() can be used here.
    ScopedSettingsFile() { qputenv("TAVIK_SHELL_SETTINGS", path().toLocal8Bit()); }
    // The body runs before m_dir is destroyed, so the variable is gone before the directory it
    // points into.
    ~ScopedSettingsFile() { qunsetenv("TAVIK_SHELL_SETTINGS"); }
    QString path() const { return m_dir.filePath(QStringLiteral("settings.json")); }
    // QVERIFY leaves only this helper when it fails: the failure is recorded, but the calling test
    // carries on with its next line.
    void write(const QByteArray &text) const
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // A file that cannot be opened reads as an empty array, the same as an empty file, so a caller
    // cannot tell the two apart.
    QByteArray read() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    // Deletes the directory and the settings file in it when the scope ends, so no test sees
    // another's settings.
    QTemporaryDir m_dir;
};

// The CloudSettings functions are static, so what links one test to the next is the environment
// variable. Each test that depends on the file holds its own ScopedSettingsFile for as long as it
// calls them.
class TestCloudSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The refused rows are near misses on purpose: a comparison that stopped at the shorter length
    // would accept "73185" or "7318520".
    void factoryPasscodeWithoutFile_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("factory") << "731852" << true;
        QTest::newRow("last digit off") << "731853" << false;
        QTest::newRow("zeros") << "000000" << false;
        QTest::newRow("prefix") << "73185" << false;
        QTest::newRow("longer") << "7318520" << false;
        QTest::newRow("empty") << "" << false;
    }
    void factoryPasscodeWithoutFile()
    {
        QFETCH(QString, code);
        QFETCH(bool, accepted);
        ScopedSettingsFile file; // points at a file that does not exist
        QCOMPARE(CloudSettings::verifyPasscode(code), accepted);
    }

    void defaultPayloadIsTheCloudKeyLaidOut()
    {
        const QString payload = CloudSettings::defaultPayload();
        // 60 spaces of indent, 216 base64 characters and 3 line feeds make 279.
        QCOMPARE(payload.size(), 279);
        const QStringList lines = payload.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 4);
        // The indents belong to the payload itself. Line i is indent[i] spaces followed by
        // length[i] characters, so the second line is 24 + 64 = 88 long.
        const int indent[] = {0, 24, 18, 18};
        const int length[] = {64, 64, 64, 24};
        QString base64;
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(lines[i].size(), indent[i] + length[i]);
            QCOMPARE(lines[i].left(indent[i]), QString(indent[i], QLatin1Char(' ')));
            // The check before shows at least indent[i] spaces; this one shows there are no more.
            QVERIFY(!lines[i].at(indent[i]).isSpace());
            base64 += lines[i].mid(indent[i]);
        }
        const QByteArray der = QByteArray::fromBase64(base64.toLatin1());
        // 216 base64 characters are 54 groups of four, three bytes each, which gives 162 with no
        // padding.
        QCOMPARE(der.size(), 162);
        // SubjectPublicKeyInfo of rsaEncryption, ending in the exponent 65537.
        QVERIFY(der.startsWith(QByteArray::fromHex("30819f300d06092a864886f70d0101010500")));
        QVERIFY(der.endsWith(QByteArray::fromHex("0203010001")));

        ScopedSettingsFile file;
        // With no settings file the payload in use is the default one, spaces and line feeds
        // included.
        QCOMPARE(CloudSettings::payload(), payload);
    }

    void fileReplacesPasscodeAndPayload()
    {
        ScopedSettingsFile file;
        // The result carries salt and iteration count besides the hash, because the check has to
        // repeat the derivation with the same values. 1000 iterations are accepted here, while the
        // damaged-file test has 1 refused.
        const CloudSettings::PasscodeHash made = CloudSettings::makeHash(QStringLiteral("246810"), 1000);
        // JSON has no type for raw bytes, so salt and hash are stored as base64 text.
        QJsonObject root{
            {QStringLiteral("cloudQrPasscode"),
             QJsonObject{{QStringLiteral("algorithm"), QStringLiteral("pbkdf2-sha256")},
                         {QStringLiteral("iterations"), made.iterations},
                         {QStringLiteral("salt"), QString::fromLatin1(made.salt.toBase64())},
                         {QStringLiteral("hash"), QString::fromLatin1(made.hash.toBase64())}}},
            {QStringLiteral("cloudQrPayload"), QStringLiteral("line one\n  line two")}};
        file.write(QJsonDocument(root).toJson());
        QVERIFY(CloudSettings::verifyPasscode(QStringLiteral("246810")));
        // Once the file has its own passcode entry the factory code no longer opens anything.
        QVERIFY(!CloudSettings::verifyPasscode(QStringLiteral("731852")));
        // The line feed and the two leading spaces must come back unchanged, as the default
        // payload also relies on its layout.
        QCOMPARE(CloudSettings::payload(), QStringLiteral("line one\n  line two"));
        // Two hashes of one code differ by their salt.
        QVERIFY(CloudSettings::makeHash(QStringLiteral("246810"), 1000).hash != made.hash);
    }

    // A damaged passcode entry must not fall back to the factory code.
    void damagedFileAcceptsNoCode_data()
    {
        // The three rows with an object share one salt, and each departs in a single field from
        // the same entry: pbkdf2-sha256, 20000 iterations, full-length hash. A refusal therefore
        // points to the check on that field.
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not json") << QByteArray("{ cloudQrPasscode: ");
        QTest::newRow("not an object") << QByteArray("[1, 2]");
        QTest::newRow("unknown algorithm")
            << QByteArray(R"({"cloudQrPasscode": {"algorithm": "md5", "iterations": 20000,
                "salt": "OWMc/HVjRXWBTT3a/RSKFA==", "hash": "ZwZFmmVh6BjQpJggkq4YXKYZZaKRK3IjOt1vcxtj+mU="}})");
        QTest::newRow("too few iterations")
            << QByteArray(R"({"cloudQrPasscode": {"algorithm": "pbkdf2-sha256", "iterations": 1,
                "salt": "OWMc/HVjRXWBTT3a/RSKFA==", "hash": "ZwZFmmVh6BjQpJggkq4YXKYZZaKRK3IjOt1vcxtj+mU="}})");
        // Four base64 characters decode to three bytes, while a SHA-256 value has 32.
        QTest::newRow("short hash")
            << QByteArray(R"({"cloudQrPasscode": {"algorithm": "pbkdf2-sha256", "iterations": 20000,
                "salt": "OWMc/HVjRXWBTT3a/RSKFA==", "hash": "ZwZF"}})");
        // The entry is a string where an object is expected, so it is refused even though its
        // digits are the factory code.
        QTest::newRow("digits in clear") << QByteArray(R"({"cloudQrPasscode": "731852"})");
    }
    void damagedFileAcceptsNoCode()
    {
        QFETCH(QByteArray, text);
        ScopedSettingsFile file;
        file.write(text);
        // This code is accepted when the file is missing, so refusing it here shows that a damaged
        // file is told apart from an absent one.
        QVERIFY(!CloudSettings::verifyPasscode(QStringLiteral("731852")));
        // The payload, unlike the passcode, does fall back to its default.
        QCOMPARE(CloudSettings::payload(), CloudSettings::defaultPayload());
    }

    // The shipped tool writes a hash the shell accepts, keeps the payload, never the digits.
    void setPasscodeToolWritesAnAcceptedHash()
    {
        ScopedSettingsFile file;
        // The file starts with a payload and no passcode entry, so the tool has to add to an
        // existing object.
        file.write(R"({"cloudQrPayload": "kept"})");
        QProcess tool;
        // TAVIK_SOURCE_DIR is joined to the script path as a string literal at compile time, so
        // the build has to define it as a quoted string.
        tool.start(QStringLiteral(TAVIK_SOURCE_DIR "/scripts/set-passcode"), {QStringLiteral("--file"), file.path()});
        // qemu's user mode refuses the clone Qt starts a process with; the tool is the build
        // machine's anyway.
        const bool started = tool.waitForStarted();
        // The skip needs both conditions; on a normal machine a tool that does not start fails the
        // test at the next check.
        if (!started && qEnvironmentVariableIsSet("TAVIK_EMULATED"))
            QSKIP("an emulated test cannot start a process");
        QVERIFY(started);
        tool.write("135790\n");
        // Closing the channel gives the tool an end of input, so it cannot sit waiting for more
        // text until the timeout.
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);
        // read() also returns nothing for a missing file, so this check means something only
        // together with the next one, which needs the stored hash.
        QVERIFY(!file.read().contains("135790"));
        QVERIFY(CloudSettings::verifyPasscode(QStringLiteral("135790")));
        QVERIFY(!CloudSettings::verifyPasscode(QStringLiteral("731852")));
        QCOMPARE(CloudSettings::payload(), QStringLiteral("kept"));

        // A wrong code is refused and changes nothing.
        QProcess bad;
        // Runs on the same file as before, so the hash for 135790 is what a refused code must
        // leave in place.
        bad.start(QStringLiteral(TAVIK_SOURCE_DIR "/scripts/set-passcode"), {QStringLiteral("--file"), file.path()});
        QVERIFY(bad.waitForStarted());
        // Six characters, the right length, but two of them are letters.
        bad.write("12ab56\n");
        bad.closeWriteChannel();
        QVERIFY(bad.waitForFinished(30000));
        QVERIFY(bad.exitCode() != 0);
        QVERIFY(CloudSettings::verifyPasscode(QStringLiteral("135790")));
    }
};

QTEST_GUILESS_MAIN(TestCloudSettings)
#include "test_cloudsettings.moc"
