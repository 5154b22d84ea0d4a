// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The About page's two settings: the passcode that guards the cloud QR code and the text the
// QR code carries. They live in one JSON file (see README, "Settings file"):
//
//   {
//     "cloudQrPasscode": { "algorithm": "pbkdf2-sha256", "iterations": 20000,
//                          "salt": "<base64>", "hash": "<base64 of 32 bytes>" },
//     "cloudQrPayload": "<text>"
//   }
//
// The file is TAVIK_SHELL_SETTINGS when set, else /etc/tavik-shell/settings.json. Without the
// file, or without a member, the built-in default applies. The passcode is only ever held as a
// salted PBKDF2-SHA256 hash; a passcode entry that is present but unreadable accepts no code.
namespace CloudSettings {

struct PasscodeHash {
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;
    bool valid = false;
};

QString filePath();

// The hash in force (the file's, else the built-in default of the factory passcode).
PasscodeHash passcodeHash();
// Whether code matches the passcode in force; compared in constant time.
bool verifyPasscode(const QString &code);
// The text encoded in the cloud QR code.
QString payload();
QString defaultPayload();

// Derives a new hash record for code with a random salt (used by tests and tooling).
PasscodeHash makeHash(const QString &code, int iterations = 20000);
bool matches(const PasscodeHash &stored, const QString &code);

} // namespace CloudSettings
