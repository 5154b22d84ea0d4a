// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/CloudSettings.h"

#include "core/Diagnostics.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace CloudSettings {

namespace {

// Reads the passcode hash and the QR text from the settings file and checks entered codes.
// passcodeHash() and payload() both call readFile() each time, so an edited file counts from the
// next call on. They differ on a damaged file: passcodeHash() returns an invalid record, which
// matches() refuses, while payload() falls back to the built-in text. makeHash() and matches()
// share derive(), so a new record fits the later check.
constexpr int kHashLength = 32;
// Enforced for records from the file only: makeHash() with 500 iterations gives a record that
// matches() takes, but passcodeHash() would refuse it once stored.
constexpr int kMinIterations = 1000;

// Factory passcode, as a salted hash only.
const char kDefaultSalt[] = "OWMc/HVjRXWBTT3a/RSKFA==";
const char kDefaultHash[] = "ZwZFmmVh6BjQpJggkq4YXKYZZaKRK3IjOt1vcxtj+mU=";
// Belongs to the salt and hash above: changing one of the three alone means the factory passcode
// no longer matches.
constexpr int kDefaultIterations = 20000;

// The cloud's RSA-1024 public key (X.509 SubjectPublicKeyInfo, Base64), laid out as the
// companion app expects it: 64/64/64/24 characters, the later lines indented.
const char kDefaultPayload[] =
    "MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQCvno7cZBiDP00+pBhGOnTKLul4\n"
    "                        8zd5S+lmCLpdOiNBcqItog6wQ3TFheaQaD2KjgXkgu3D1yWxJZNydYkDmlVxloWr\n"
    "                  ZLSLMewG74S2IkgTY7CgdxSXPsbMB6nswd52XOhmdQUU7MnI6XfnCOjWDZnQlHWJ\n"
    "                  r4avQPitEzThvE9wuQIDAQAB";

PasscodeHash builtInHash()
{
    return {QByteArray::fromBase64(kDefaultSalt), QByteArray::fromBase64(kDefaultHash), kDefaultIterations, true};
}

// The file's top-level object; empty when the file is absent. ok is false for a file that
// exists but cannot be read as a JSON object.
QJsonObject readFile(bool &ok)
{
    ok = true;
    QFile file(filePath());
    // An absent file leaves ok true, which lets callers tell "use the defaults" from "damaged".
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        ok = false;
        printLine(QStringLiteral("Settings file unreadable: ") + file.fileName());
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // An empty file ends up here as well, because zero bytes are not valid JSON; it counts as
    // damaged, not as absent.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        ok = false;
        printLine(QStringLiteral("Settings file is not a JSON object: ") + file.fileName());
        return {};
    }
    return doc.object();
}

QByteArray derive(const QString &code, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, code.toUtf8(), salt,
                                              iterations, kHashLength);
}

bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    // matches() compares two 32-byte values, so this early return does not depend on the code
    // entered.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Runs over all bytes wherever the first difference lies, so the time taken does not tell how
    // much of the hash agreed. Bytes 0x41 and 0x43 leave 0x02 in diff, and later equal bytes
    // cannot clear it.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString filePath()
{
    const QByteArray env = qgetenv("TAVIK_SHELL_SETTINGS");
    // A variable that is set but empty counts as unset.
    return env.isEmpty() ? QStringLiteral("/etc/tavik-shell/settings.json") : QString::fromLocal8Bit(env);
}

PasscodeHash passcodeHash()
{
    bool ok = true;
    const QJsonObject root = readFile(ok);
    if (!ok)
        return {}; // a damaged file must not bring the factory passcode back
    // Tests for presence, not for a usable value: a null or wrongly typed member goes on to the
    // checks below and fails them instead of selecting the factory passcode.
    if (!root.contains(QLatin1String("cloudQrPasscode")))
        return builtInHash();
    const QJsonObject entry = root.value(QLatin1String("cloudQrPasscode")).toObject();
    PasscodeHash stored;
    stored.salt = QByteArray::fromBase64(entry.value(QLatin1String("salt")).toString().toLatin1());
    stored.hash = QByteArray::fromBase64(entry.value(QLatin1String("hash")).toString().toLatin1());
    // Missing or wrongly typed members read as empty or 0, so the single check below covers them.
    // Iterations written as the text "20000" give 0, which is under the minimum of 1000.
    stored.iterations = entry.value(QLatin1String("iterations")).toInt();
    stored.valid = entry.value(QLatin1String("algorithm")).toString() == QLatin1String("pbkdf2-sha256")
        && stored.salt.size() >= 8 && stored.hash.size() == kHashLength && stored.iterations >= kMinIterations;
    if (!stored.valid)
        printLine(QStringLiteral("Settings file: cloudQrPasscode is malformed; no passcode is accepted"));
    return stored;
}

bool matches(const PasscodeHash &stored, const QString &code)
{
    // Must come before the comparison. A default record has zero iterations and an empty hash; Qt
    // derives an empty key for fewer than one iteration, and two empty arrays compare equal, so
    // every code would match.
    if (!stored.valid)
        return false;
    return constantTimeEqual(derive(code, stored.salt, stored.iterations), stored.hash);
}

bool verifyPasscode(const QString &code)
{
    return matches(passcodeHash(), code);
}

PasscodeHash makeHash(const QString &code, int iterations)
{
    PasscodeHash made;
    // generate() fills only the range it is given, so the salt needs its size first; 16 bytes also
    // meets the minimum of 8 in passcodeHash().
    made.salt.resize(16);
    QRandomGenerator::system()->generate(made.salt.begin(), made.salt.end());
    made.iterations = iterations;
    made.hash = derive(code, made.salt, iterations);
    made.valid = true;
    return made;
}

QString defaultPayload()
{
    return QString::fromLatin1(kDefaultPayload);
}

QString payload()
{
    bool ok = true;
    const QJsonObject root = readFile(ok);
    // After a failed read root is empty and the value undefined, so the default is returned with
    // no second message.
    const QJsonValue value = root.value(QLatin1String("cloudQrPayload"));
    if (value.isString() && !value.toString().isEmpty())
        return value.toString();
    if (!value.isUndefined())
        printLine(QStringLiteral("Settings file: cloudQrPayload is not a text; using the default"));
    return defaultPayload();
}

} // namespace CloudSettings
