// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Reply.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <functional>

// The text of a bus error as the shell shows and prints it: "<error name>: <message>".
QString busErrorText(const QString &name, const QString &message);
QString busErrorText(const QDBusMessage &errorReply);

// The error text for a reply to `method` whose body signature is not the expected one.
using SignatureMismatchText =
    std::function<QString(const QString &method, const QString &received, const QString &expected)>;

// "org.freedesktop.DBus.Error.InvalidSignature: Reply to <method> has signature "<received>",
// expected "<expected>"", the text used where a caller gives none.
QString replySignatureMismatch(const QString &method, const QString &received, const QString &expected);

// The one way the shell calls a method on the bus: asynchronously, never waiting.
//
// done runs once, on a later turn of context's event loop, with the reply message when it is a
// reply whose signature is expectedSignature, else with an error text: the peer's error, the
// mismatch described by mismatchText, or, when the connection is closed, the connection's error
// (QtDBus would never finish a call there). Nothing is delivered once context is destroyed.
void busCall(const QDBusConnection &bus, const QDBusMessage &call, const QString &expectedSignature,
             QObject *context, std::function<void(const Reply<QDBusMessage> &)> done,
             SignatureMismatchText mismatchText = replySignatureMismatch);
