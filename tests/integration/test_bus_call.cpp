// SPDX-License-Identifier: GPL-3.0-or-later
#include "BusFixture.h"
#include "bus/BusCall.h"

#include <QtTest>
#include <memory>
#include <optional>

namespace {
// Runs busCall against a mock D-Bus service and checks what its callback receives. The service's
// methods are defined once, before the tests, and each test sends calls over a connection to the
// private bus, then turns the event loop until the callback has stored a result. Replies are
// matched to an expected signature, and failures are compared as text. The last tests destroy a
// context object before the loop turns, or use a connection that never opened, to pin down when
// the callback runs and when it must stay silent.
const QString kService = QStringLiteral("com.Tavik.Test.Echo");
const QString kPath = QStringLiteral("/com/Tavik/Test/Echo");
const QString kIface = kService;
} // namespace

// The one call helper every client goes through: replies checked against the expected
// signature, errors as text, a closed connection failing at once, nothing for a dead context.
class TestBusCall : public QObject
{
    Q_OBJECT

    BusFixture m_bus;

    // Qt keeps connections by name, so repeated calls return the one already opened under this
    // name instead of opening another. The bus must be running before the first call.
    QDBusConnection shellSide()
    {
        return QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("bus-call-test"));
    }

    static QDBusMessage call(const QString &method, const QVariantList &args = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kIface, method);
        message.setArguments(args);
        return message;
    }

    // `in` and `out` are D-Bus signatures and `code` is the Python body the mock runs. An error
    // reply gives false, so a failed definition stops initTestCase instead of surfacing later as
    // an unknown method.
    bool addMethod(const QString &name, const QString &in, const QString &out, const QString &code)
    {
        return m_bus.mockCall(kService, kPath, QStringLiteral("AddMethod"), {kIface, name, in, out, code}).type()
            == QDBusMessage::ReplyMessage;
    }

private Q_SLOTS:
    // Order matters: the object needs the bus, and AddMethod is itself a call to that object.
    void initTestCase()
    {
        QVERIFY(m_bus.start());
        QVERIFY(m_bus.startMockObject(kService, kPath, kIface));
        QVERIFY(addMethod(QStringLiteral("Echo"), QStringLiteral("s"), QStringLiteral("s"), QStringLiteral("ret = args[0]")));
        QVERIFY(addMethod(QStringLiteral("Count"), QString(), QStringLiteral("u"), QStringLiteral("ret = 7")));
        QVERIFY(addMethod(QStringLiteral("Nothing"), QString(), QString(), QString()));
        QVERIFY(addMethod(QStringLiteral("Refuse"), QString(), QString(),
                          QStringLiteral("raise dbus.exceptions.DBusException('not now', name='com.Tavik.Error.Busy')")));
    }

    void replies_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("error"); // empty: the reply is delivered
        QTest::newRow("matching") << "Echo" << "s" << "";
        QTest::newRow("empty reply") << "Nothing" << "" << "";
        // The expected "b" plays no part here: an error reply is reported as its name, a colon and
        // its message, not as a signature mismatch.
        QTest::newRow("peer error") << "Refuse" << "b" << "com.Tavik.Error.Busy: not now";
        // Count answers 7 as "u", so asking for "b" turns a successful reply into a failure that
        // names both signatures.
        QTest::newRow("other signature")
            << "Count" << "b"
            << "org.freedesktop.DBus.Error.InvalidSignature: Reply to Count has signature \"u\", expected \"b\"";
        // The trailing colon and space mark a prefix: replies() then compares only the start,
        // since the rest is the peer's own wording.
        QTest::newRow("unknown method") << "Missing" << "" << "org.freedesktop.DBus.Error.UnknownMethod: ";
    }
    void replies()
    {
        QFETCH(QString, method);
        QFETCH(QString, expected);
        QFETCH(QString, error);
        QObject context;
        // Stays empty until the callback runs, which keeps "no answer yet" apart from an answer
        // with ok false.
        std::optional<Reply<QDBusMessage>> reply;
        int calls = 0;
        busCall(shellSide(), call(method, method == QLatin1String("Echo") ? QVariantList{QStringLiteral("hi")} : QVariantList{}),
                expected, &context, [&](const Reply<QDBusMessage> &r) {
                    reply = r;
                    ++calls;
                });
        QTRY_VERIFY(reply);
        QCOMPARE(reply->ok, error.isEmpty());
        if (error.endsWith(QLatin1String(": ")))
            QVERIFY2(reply->error.startsWith(error), qPrintable(reply->error));
        else
            QCOMPARE(reply->error, error);
        if (reply->ok)
            QCOMPARE(reply->value.arguments(), method == QLatin1String("Echo") ? QVariantList{QStringLiteral("hi")} : QVariantList{});
        // Gives a second delivery already waiting in the queue the chance to run before the count
        // is checked.
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);
    }

    // The caller's own text for a mismatch.
    void mismatchTextOfTheCaller()
    {
        QObject context;
        std::optional<Reply<QDBusMessage>> reply;
        // The optional last argument builds the mismatch text from method, received and expected
        // signature, here "Count", "u" and "s".
        busCall(
            shellSide(), call(QStringLiteral("Count")), QStringLiteral("s"), &context,
            [&](const Reply<QDBusMessage> &r) { reply = r; },
            [](const QString &method, const QString &received, const QString &expected) {
                return method + u' ' + received + u' ' + expected;
            });
        QTRY_VERIFY(reply);
        QCOMPARE(reply->error, QStringLiteral("Count u s"));
    }

    // A reply for a context that has gone is dropped; the next call is answered as usual.
    void deadContextGetsNothing()
    {
        int dropped = 0;
        auto gone = std::make_unique<QObject>();
        busCall(shellSide(), call(QStringLiteral("Echo"), {QStringLiteral("late")}), QStringLiteral("s"), gone.get(),
                [&](const Reply<QDBusMessage> &) { ++dropped; });
        // No event loop has run since the call, so the context is gone before its reply can be
        // delivered.
        gone.reset();
        QObject context;
        bool answered = false;
        // Sent on the same connection after the dropped call, this one serves as a marker: once it
        // is answered, the earlier reply has had its turn, so the test needs no fixed wait.
        busCall(shellSide(), call(QStringLiteral("Echo"), {QStringLiteral("next")}), QStringLiteral("s"), &context,
                [&](const Reply<QDBusMessage> &r) { answered = r.ok; });
        QTRY_VERIFY(answered);
        QCOMPARE(dropped, 0);
    }

    // On a connection that is not connected the call fails on the next loop turn, never
    // inside busCall and never not at all; a dead context hears nothing here either.
    void closedConnectionFailsAtOnce()
    {
        // Needs a connection name of its own; reusing the one in shellSide() could return that
        // open connection.
        const QDBusConnection closed =
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/tavik-bus"), QStringLiteral("closed"));
        QVERIFY(!closed.isConnected());
        QObject context;
        std::optional<Reply<QDBusMessage>> reply;
        busCall(closed, call(QStringLiteral("Echo"), {QStringLiteral("x")}), QStringLiteral("s"), &context,
                [&](const Reply<QDBusMessage> &r) { reply = r; });
        // Checked before the loop turns: a callback run inside busCall would already have filled
        // reply.
        QVERIFY(!reply);
        int dropped = 0;
        auto gone = std::make_unique<QObject>();
        busCall(closed, call(QStringLiteral("Echo"), {QStringLiteral("x")}), QStringLiteral("s"), gone.get(),
                [&](const Reply<QDBusMessage> &) { ++dropped; });
        // Destroyed while the failure is still pending, so the context must be checked at
        // delivery, not just when the call is made.
        gone.reset();
        QTRY_VERIFY(reply);
        QVERIFY(!reply->ok);
        QVERIFY2(reply->error.startsWith(QLatin1String("org.freedesktop.DBus.Error.")), qPrintable(reply->error));
        QCOMPARE(dropped, 0);
    }
};

QTEST_GUILESS_MAIN(TestBusCall)
#include "test_bus_call.moc"
