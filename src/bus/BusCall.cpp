// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/BusCall.h"

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QTimer>

#include <utility>

// Sends D-Bus calls asynchronously and turns each outcome into a Reply. busCall() checks the
// connection, sends the message and tests the answer's type and signature before handing it on.
// Failures from the connection, the peer or a mismatch reach the caller as text through the same
// callback.
QString busErrorText(const QString &name, const QString &message)
{
    return name + QStringLiteral(": ") + message;
}

QString busErrorText(const QDBusMessage &errorReply)
{
    return busErrorText(errorReply.errorName(), errorReply.errorMessage());
}

QString replySignatureMismatch(const QString &method, const QString &received, const QString &expected)
{
    return busErrorText(QStringLiteral("org.freedesktop.DBus.Error.InvalidSignature"),
                        QStringLiteral("Reply to %1 has signature \"%2\", expected \"%3\"")
                            .arg(method, received, expected));
}

void busCall(const QDBusConnection &bus, const QDBusMessage &call, const QString &expectedSignature,
             QObject *context, std::function<void(const Reply<QDBusMessage> &)> done,
             SignatureMismatchText mismatchText)
{
    Q_ASSERT(context);
    if (!bus.isConnected()) {
        const QDBusError busError = bus.lastError();
        const QString error = busError.isValid()
            ? busErrorText(busError.name(), busError.message())
            : busErrorText(QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
                           QStringLiteral("Not connected to the bus"));
        // Deferred to the event loop so that done does not run before busCall() has returned. With
        // context as the receiver, the call is dropped if context is destroyed first.
        QTimer::singleShot(0, context, [done = std::move(done), error] { done(Reply<QDBusMessage>::failure(error)); });
        return;
    }
    // The watcher belongs to context: a reply that comes after context has gone is dropped.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, method = call.member(), expectedSignature, done = std::move(done),
                      mismatchText = std::move(mismatchText)] {
                         // Deleted later because this runs inside the watcher's own finished
                         // signal.
                         watcher->deleteLater();
                         const QDBusMessage reply = watcher->reply();
                         // The type is tested first: an error reply has a signature of its own,
                         // often "s", and would otherwise be reported as a mismatch, hiding the
                         // peer's error.
                         if (reply.type() != QDBusMessage::ReplyMessage)
                             done(Reply<QDBusMessage>::failure(busErrorText(reply)));
                         else if (reply.signature() != expectedSignature)
                             done(Reply<QDBusMessage>::failure(
                                 mismatchText(method, reply.signature(), expectedSignature)));
                         else
                             done(Reply<QDBusMessage>::success(reply));
                     });
}
