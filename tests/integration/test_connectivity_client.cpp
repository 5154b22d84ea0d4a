// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"
#include "BusFixture.h"
#include "bus/ComTavikConnectivityManager.h"
#include "bus/SystemBus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

// Test-side marshalling of the service's structures, to script the mock with them.
QDBusArgument &operator<<(QDBusArgument &arg, const AvailableDevice &d)
{
    // The struct markers give the wire type (ss); without them the two strings would be marshalled
    // as separate arguments. Lists of this type therefore have the signature a(ss) that the
    // AvailableScales and AvailableBiosensors tests emit.
    arg.beginStructure();
    arg << d.deviceName << d.deviceId;
    arg.endStructure();
    return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, AvailableDevice &d)
{
    // Reading has to follow the order of the writer above. Both fields are strings, so a swap
    // would not show as a type error but would exchange name and id.
    arg.beginStructure();
    arg >> d.deviceName >> d.deviceId;
    arg.endStructure();
    return arg;
}
QDBusArgument &operator<<(QDBusArgument &arg, const BiosensorInfo &b)
{
    // The four fields come out as (snsn), the element of the a(snsn) signature that the Biosensor
    // property rows expect. Changing a field's type changes that signature.
    arg.beginStructure();
    arg << b.first << b.second << b.third << b.fourth;
    arg.endStructure();
    return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, BiosensorInfo &b)
{
    // first and third are both strings, second and fourth both 16-bit integers, so the order here
    // must mirror the writer; a mix-up within a pair would still decode.
    arg.beginStructure();
    arg >> b.first >> b.second >> b.third >> b.fourth;
    arg.endStructure();
    return arg;
}

namespace {

const QString kService = QStringLiteral("com.Tavik.Connectivity.Manager");
const QString kPath = QStringLiteral("/com/Tavik/Connectivity/Manager");
// Copies kService, which is defined above it in the same file and so is already initialised.
const QString kIface = kService;

// Marshals a value up front and hands it on as a QVariant holding a QDBusArgument, ready to be
// sent as a call argument or inside a variant. Lists take their element signature from the
// registered metatype, so even an empty QList<AvailableDevice> is sent as a(ss). The element type
// must therefore be registered before this is called with a list.
template <typename T>
QVariant marshalled(const T &value)
{
    QDBusArgument arg;
    arg << value;
    return QVariant::fromValue(arg);
}

// Builds the ScaleData structure field by field, the C++ parameter types fixing the wire types:
// double d, uint u, ushort q, bool b. The full form is (duqbb); withFifth = false leaves out the
// last bool and gives (duqb), the malformed body used by the error tests. The signature passed to
// emitSignal has to agree with the form chosen here.
QVariant scaleData(double weight, uint unit, ushort contact, bool progressing, bool complete, bool withFifth = true)
{
    QDBusArgument arg;
    arg.beginStructure();
    arg << weight << unit << contact << progressing;
    if (withFifth)
        arg << complete;
    arg.endStructure();
    return QVariant::fromValue(arg);
}


// Receives signals through a match rule of its own, without any sender in it.
class Probe : public QObject
{
    Q_OBJECT
public:
    // Whole messages in order of arrival, so a test can look at the sender as well as count them.
    QList<QDBusMessage> messages;
public slots:
    // Taking the QDBusMessage itself lets the slot accept a signal with whatever arguments it
    // carries.
    void seen(const QDBusMessage &message) { messages << message; }
};

} // namespace

// Drives the client against a scripted mock on a bus started by the fixture. Tests change the mock
// over D-Bus, run the client, then wait in the event loop for its callbacks. Where something must
// not happen, a later signal or reply serves as a marker: once it has arrived, whatever was sent
// before it would have arrived too. Qt Test runs the slots in the order they are declared, and
// they share one mock, so a test that stops it affects those after it.
class TestConnectivityClient : public QObject
{
    Q_OBJECT

private:
    BusFixture m_bus;
    // Set by startService() and handed back to the fixture by stopService(), which resets it to
    // null; null also means that the start failed.
    QProcess *m_mock = nullptr;

    // Starts the mock and gives it its default methods and properties. A restarted mock is a new
    // process without earlier definitions, so the whole set is added on each start. Returns false
    // at the first step that fails, and mockOk() prints the reason if the mock refused a call.
    bool startService()
    {
        m_mock = m_bus.startMockObject(kService, kPath, kIface);
        if (!m_mock)
            return false;
        // Name, input signature and the Python code that sets the reply; the output signature is b
        // for all four. The two Pair methods compare the id, so their answer depends on the
        // argument sent.
        const QList<QStringList> methods{
            {QStringLiteral("PairScale"), QStringLiteral("s"), QStringLiteral("ret = args[0] == 'scale-1'")},
            {QStringLiteral("UnpairScale"), QString(), QStringLiteral("ret = True")},
            {QStringLiteral("PairBiosensor"), QStringLiteral("s"), QStringLiteral("ret = args[0] == 'bio-1'")},
            {QStringLiteral("UnpairBiosensor"), QString(), QStringLiteral("ret = False")},
        };
        for (const QStringList &m : methods)
            if (!addMethod(m[0], m[1], QStringLiteral("b"), m[2]))
                return false;
        const QList<BiosensorInfo> biosensor{{QStringLiteral("BioSensor"), 1, QStringLiteral("fw 1.3.0"), 87}};
        // AddProperty takes its value as a variant, hence the QDBusVariant wrapper around both
        // values. The biosensor list is marshalled first so that the variant contains a(snsn). The
        // second call is made only if the first succeeded.
        return mockOk(m_bus.mockCall(kService, kPath, QStringLiteral("AddProperty"),
                                     {kIface, QStringLiteral("Version"), QVariant::fromValue(QDBusVariant(QStringLiteral("2.4.1")))}))
            && mockOk(m_bus.mockCall(kService, kPath, QStringLiteral("AddProperty"),
                                     {kIface, QStringLiteral("Biosensor"), QVariant::fromValue(QDBusVariant(marshalled(biosensor)))}));
    }

    // Succeeds only if the bus no longer lists the name afterwards. Callers check this before
    // going on, because the tests of an absent or replaced service mean nothing while the old
    // owner is still there.
    bool stopService()
    {
        m_bus.stopMock(m_mock, kService);
        m_mock = nullptr;
        return !m_bus.connection().interface()->isServiceRegistered(kService).value();
    }

    // Turns a reply into a bool for QVERIFY and prints the D-Bus error first, since QVERIFY alone
    // would show only that the expression was false.
    static bool mockOk(const QDBusMessage &reply)
    {
        if (reply.type() == QDBusMessage::ErrorMessage)
            qWarning("mock refused: %s %s", qPrintable(reply.errorName()), qPrintable(reply.errorMessage()));
        return reply.type() != QDBusMessage::ErrorMessage;
    }

    // Also called for names the mock already has: methods() redefines a method this way before
    // calling it, and the new code and output signature take over until the next redefinition or
    // restart.
    bool addMethod(const QString &name, const QString &in, const QString &out, const QString &code)
    {
        return mockOk(m_bus.mockCall(kService, kPath, QStringLiteral("AddMethod"), {kIface, name, in, out, code}));
    }

    // Goes through the standard Properties interface rather than the mock's own. The property must
    // have been added by startService(); its type may change, as when Version is set to the number
    // 42.
    bool setProperty(const QString &name, const QVariant &value)
    {
        return mockOk(m_bus.call(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                                 {kIface, name, QVariant::fromValue(QDBusVariant(value))}));
    }

    // Passes args as one list argument, separate from the signature that tells the mock which
    // types to put on the wire. Success means that the mock accepted the request, not that the
    // client has handled the signal, so callers still have to wait for delivery in the event loop.
    bool emitSignal(const QString &member, const QString &signature, const QVariantList &args)
    {
        return mockOk(m_bus.mockCall(kService, kPath, QStringLiteral("EmitSignal"),
                                     {kIface, member, signature, QVariant::fromValue(args)}));
    }

    // The unique name (":" and a number) of the connection that holds the service name now. It
    // differs after a restart, so it is asked for anew rather than kept.
    QString owner() { return m_bus.connection().interface()->serviceOwner(kService).value(); }

    // Maps the method name from a data row to the client's typed function. The Unpair calls ignore
    // the argument. Names other than the first three end in the last branch, so a new method needs
    // a branch of its own before a row can use it.
    void callMethod(ComTavikConnectivityManager &client, const QString &member, const QString &argument, QObject *ctx,
                    std::function<void(const Reply<bool> &)> done)
    {
        if (member == QLatin1String("PairScale"))
            client.callPairScale(argument, ctx, std::move(done));
        else if (member == QLatin1String("UnpairScale"))
            client.callUnpairScale(ctx, std::move(done));
        else if (member == QLatin1String("PairBiosensor"))
            client.callPairBiosensor(argument, ctx, std::move(done));
        else
            client.callUnpairBiosensor(ctx, std::move(done));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_bus.start());
        // QtDBus needs these registrations to marshal the types and to know their signatures. They
        // come before startService(), which already sends a QList<BiosensorInfo>, and before the
        // data functions that marshal lists.
        qDBusRegisterMetaType<AvailableDevice>();
        qDBusRegisterMetaType<QList<AvailableDevice>>();
        qDBusRegisterMetaType<BiosensorInfo>();
        qDBusRegisterMetaType<QList<BiosensorInfo>>();
        QVERIFY(startService());
    }

    // outSignature and code script the mock; ok, value and error are what the client must report.
    // A row can thus make the mock break the interface, and value is false wherever ok is false.
    void methods_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("outSignature");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("value");
        QTest::addColumn<QString>("error");
        // Errors are compared as one text of the form "name: message". The client reports a
        // signature mismatch under this standard name, although the mock's reply itself was no
        // error.
        const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidSignature: ");
        // The mock answers true only for the id it knows: the argument reached it.
        QTest::newRow("PairScale known id") << "PairScale" << "scale-1" << "b" << "ret = args[0] == 'scale-1'" << true << true << "";
        QTest::newRow("PairScale other id") << "PairScale" << "scale-9" << "b" << "ret = args[0] == 'scale-1'" << true << false << "";
        QTest::newRow("UnpairScale") << "UnpairScale" << "" << "b" << "ret = True" << true << true << "";
        QTest::newRow("PairBiosensor") << "PairBiosensor" << "bio-1" << "b" << "ret = args[0] == 'bio-1'" << true << true << "";
        QTest::newRow("UnpairBiosensor false") << "UnpairBiosensor" << "" << "b" << "ret = False" << true << false << "";
        // The text 'true' must not be converted to a bool: a reply of type s is refused whatever
        // it says.
        QTest::newRow("PairScale replies s") << "PairScale" << "scale-1" << "s" << "ret = 'true'" << false << false
                                             << invalid + "Reply to PairScale has signature \"s\", expected \"b\"";
        QTest::newRow("UnpairScale replies nothing") << "UnpairScale" << "" << "" << "" << false << false
                                                     << invalid + "Reply to UnpairScale has signature \"\", expected \"b\"";
        // The first value would do as a bool, but the whole signature has to match, so the extra
        // argument makes the reply an error.
        QTest::newRow("UnpairBiosensor replies bb") << "UnpairBiosensor" << "" << "bb" << "ret = (True, True)" << false << false
                                                    << invalid + "Reply to UnpairBiosensor has signature \"bb\", expected \"b\"";
        // An exception raised in the mock travels as a D-Bus error reply, and its name and message
        // must come through unchanged.
        QTest::newRow("PairBiosensor error reply")
            << "PairBiosensor" << "bio-1" << "b"
            << "raise dbus.exceptions.DBusException('radio off', name='com.Tavik.Error.Radio')" << false << false
            << "com.Tavik.Error.Radio: radio off";
    }
    void methods()
    {
        QFETCH(QString, member);
        QFETCH(QString, argument);
        QFETCH(QString, outSignature);
        QFETCH(QString, code);
        QFETCH(bool, ok);
        QFETCH(bool, value);
        QFETCH(QString, error);
        // The comparison is case-sensitive and starts at the first letter, so "PairScale" matches
        // and "UnpairScale" does not. It decides the input signature: s or none.
        const bool takesArgument = member.startsWith(QLatin1String("Pair"));
        QVERIFY(addMethod(member, takesArgument ? QStringLiteral("s") : QString(), outSignature, code));

        QObject ctx;
        // Empty until the callback runs, which lets the wait below tell a missing reply from a
        // failed one.
        std::optional<Reply<bool>> reply;
        int calls = 0;
        callMethod(tavikConnManager(), member, argument, &ctx, [&](const Reply<bool> &r) {
            reply = r;
            ++calls;
        });
        QTRY_VERIFY(reply);
        QCOMPARE(reply->ok, ok);
        QCOMPARE(reply->value, value);
        QCOMPARE(reply->error, error);
        // Handles events still pending, so that a second callback for the same call would be
        // counted before the check.
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);
    }

    // Rows with an empty error store a value of the right type; the others store one of another
    // type and give the exact message, including how the received value is printed: 42 plain,
    // strings in quotes, lists in brackets, structures in parentheses.
    void properties_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("error"); // empty: the read succeeds with `stored`
        QTest::addColumn<QList<BiosensorInfo>>("biosensorValue"); // what `stored` holds for Biosensor
        const QString version = QStringLiteral("com.Tavik.Connectivity.Manager.Version");
        const QString biosensor = QStringLiteral("com.Tavik.Connectivity.Manager.Biosensor");
        const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidSignature: Property ");
        QTest::newRow("Version text") << "Version" << QVariant(QStringLiteral("tavik 2.5.0 \"beta\"")) << "" << QList<BiosensorInfo>{};
        // An empty string is a valid value and must not be taken for a failed read.
        QTest::newRow("Version empty") << "Version" << QVariant(QString()) << "" << QList<BiosensorInfo>{};
        QTest::newRow("Version number") << "Version" << QVariant(42u)
                                        << invalid + version + " has signature \"u\", expected \"s\"; value received: 42" << QList<BiosensorInfo>{};
        QTest::newRow("Version list") << "Version" << QVariant(QStringList{QStringLiteral("2"), QStringLiteral("4")})
                                      << invalid + version + " has signature \"as\", expected \"s\"; value received: [\"2\", \"4\"]" << QList<BiosensorInfo>{};
        // The second entry covers the edges: an empty string, a negative number and -32768, the
        // lowest value a 16-bit integer holds.
        const QList<BiosensorInfo> two{{QStringLiteral("BioSensor"), 1, QStringLiteral("fw"), 87},
                                       {QStringLiteral("x"), -2, QString(), -32768}};
        QTest::newRow("Biosensor two") << "Biosensor" << marshalled(two) << "" << two;
        // Even with no elements the array carries its element type, so the signature is still
        // a(snsn) and the read succeeds with an empty list.
        QTest::newRow("Biosensor empty") << "Biosensor" << marshalled(QList<BiosensorInfo>{}) << "" << QList<BiosensorInfo>{};
        QTest::newRow("Biosensor pairs") << "Biosensor"
                                         << marshalled(QList<AvailableDevice>{{QStringLiteral("a"), QStringLiteral("b")}})
                                         << invalid + biosensor + " has signature \"a(ss)\", expected \"a(snsn)\"; value received: [(\"a\", \"b\")]" << QList<BiosensorInfo>{};
        QTest::newRow("Biosensor text") << "Biosensor" << QVariant(QStringLiteral("87"))
                                        << invalid + biosensor + " has signature \"s\", expected \"a(snsn)\"; value received: \"87\"" << QList<BiosensorInfo>{};
    }
    void properties()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, stored);
        QFETCH(QString, error);
        QFETCH(QList<BiosensorInfo>, biosensorValue);
        // The mock has answered this call before the read is sent, so the read finds the new
        // value.
        QVERIFY(setProperty(property, stored));

        QObject ctx;
        bool done = false;
        if (property == QLatin1String("Version")) {
            // done is set before the comparisons, because a failing QCOMPARE returns from the
            // lambda only. Set after them, it would stay false and the wait below would run to its
            // timeout on top of the real failure.
            tavikConnManager().getVersion(&ctx, [&](const Reply<QString> &r) {
                done = true;
                QCOMPARE(r.error, error);
                QCOMPARE(r.ok, error.isEmpty());
                if (r.ok)
                    QCOMPARE(r.value, stored.toString());
            });
        } else {
            tavikConnManager().getBiosensor(&ctx, [&](const Reply<QList<BiosensorInfo>> &r) {
                done = true;
                QCOMPARE(r.error, error);
                QCOMPARE(r.ok, error.isEmpty());
                // Compared with the separate column because stored holds a QDBusArgument opened
                // for writing, which cannot be read back.
                if (r.ok)
                    QCOMPARE(r.value, biosensorValue);
            });
        }
        QTRY_VERIFY(done);
    }

    // Every source turns its signal into a record copied from the message, body decoded.
    void recordsOfEverySource()
    {
        QObject ctx;
        QList<ComTavikConnectivityManagerScaleHealth> scaleHealth;
        QList<ComTavikConnectivityManagerBiosensorHealth> biosensorHealth;
        QList<ComTavikConnectivityManagerScaleData> data;
        QList<ComTavikConnectivityManagerAvailableScales> scales;
        QList<ComTavikConnectivityManagerAvailableBiosensors> biosensors;
        QStringList errors;
        // Shared by all five listeners, so one empty list at the end shows that no source reported
        // an error.
        const auto onError = [&](const QString &e) { errors << e; };
        auto &client = tavikConnManager();
        client.scaleHealth().listen(&ctx, [&](const auto &r) { scaleHealth << r; }, onError);
        client.biosensorHealth().listen(&ctx, [&](const auto &r) { biosensorHealth << r; }, onError);
        client.scaleData().listen(&ctx, [&](const auto &r) { data << r; }, onError);
        client.availableScales().listen(&ctx, [&](const auto &r) { scales << r; }, onError);
        client.availableBiosensors().listen(&ctx, [&](const auto &r) { biosensors << r; }, onError);

        const QList<AvailableDevice> twoScales{{QStringLiteral("Qell QS-2"), QStringLiteral("C4:7F:51:0A:12:3B")},
                                               {QString(), QStringLiteral("x")}};
        QVERIFY(emitSignal(QStringLiteral("ScaleHealth"), QStringLiteral("u"), {3u}));
        // The largest 32-bit value shows that the code stays unsigned all the way through.
        QVERIFY(emitSignal(QStringLiteral("BiosensorHealth"), QStringLiteral("u"), {0xFFFFFFFFu}));
        // 0xFFFD (65533) is beyond a signed 16-bit integer, so it would come out negative if the
        // field were read as one.
        QVERIFY(emitSignal(QStringLiteral("ScaleData"), QStringLiteral("(duqbb)"), {scaleData(78.45, 1, 0xFFFD, true, false)}));
        QVERIFY(emitSignal(QStringLiteral("AvailableScales"), QStringLiteral("a(ss)"), {marshalled(twoScales)}));
        QVERIFY(emitSignal(QStringLiteral("AvailableBiosensors"), QStringLiteral("a(ss)"), {marshalled(QList<AvailableDevice>{})}));
        // Signals from one sender arrive in the order sent, and this was the last of the five.
        // Once it is here the other four have been handled, so their counts need no waiting.
        QTRY_COMPARE(biosensors.size(), 1);
        QCOMPARE(scaleHealth.size(), 1);
        QCOMPARE(biosensorHealth.size(), 1);
        QCOMPARE(data.size(), 1);
        QCOMPARE(scales.size(), 1);
        QCOMPARE(errors, QStringList());

        // Signals carry the sender's unique name, not the service name, so the records are
        // compared with the current owner.
        const QString sender = owner();
        QVERIFY(sender.startsWith(u':'));
        const ComTavikConnectivityManagerScaleHealth &health = scaleHealth.first();
        QCOMPARE(health.sender, sender);
        QCOMPARE(health.path, kPath);
        QCOMPARE(health.interface, kIface);
        QCOMPARE(health.member, QStringLiteral("ScaleHealth"));
        // arguments keeps the values as received, while body() gives the decoded form; for a
        // single number the two hold the same value.
        QCOMPARE(health.arguments, QVariantList{3u});
        QCOMPARE(health.body(), 3u);
        QCOMPARE(biosensorHealth.first().member, QStringLiteral("BiosensorHealth"));
        QCOMPARE(biosensorHealth.first().body(), 0xFFFFFFFFu);

        const ScaleDataBody expected{78.45, 1, 0xFFFD, true, false};
        QCOMPARE(data.first().member, QStringLiteral("ScaleData"));
        QCOMPARE(data.first().sender, sender);
        // Reading from a QDBusArgument moves its position, so a decode that used up the stored
        // argument would fail the second time. Hence body() is called twice here and for the
        // scales below.
        QVERIFY(data.first().body() == expected);
        QVERIFY(data.first().body() == expected); // decoding again gives the same

        QCOMPARE(scales.first().body(), twoScales);
        QCOMPARE(scales.first().body(), twoScales);
        QCOMPARE(biosensors.first().member, QStringLiteral("AvailableBiosensors"));
        QCOMPARE(biosensors.first().body(), QList<AvailableDevice>{});
    }

    // A body of the wrong shape is an error event for that one source; later signals still arrive.
    void wrongBodyIsAnErrorEventOfItsSource()
    {
        QObject ctx;
        QList<ScaleDataBody> data;
        QStringList dataErrors;
        QList<quint32> health;
        QStringList healthErrors;
        int quietRecords = 0;
        auto &client = tavikConnManager();
        client.scaleData().listen(&ctx, [&](const auto &r) { data << r.body(); }, [&](const QString &e) { dataErrors << e; });
        // Without an error handler: the error is printed, nothing reaches this listener.
        client.scaleData().listen(&ctx, [&](const auto &) { ++quietRecords; });
        client.scaleHealth().listen(&ctx, [&](const auto &r) { health << r.body(); }, [&](const QString &e) { healthErrors << e; });

        // One bool short of the expected structure. The ScaleHealth signal sent next is correct
        // and shows that the other source is untouched.
        QVERIFY(emitSignal(QStringLiteral("ScaleData"), QStringLiteral("(duqb)"), {scaleData(70.0, 1, 0, true, true, false)}));
        QVERIFY(emitSignal(QStringLiteral("ScaleHealth"), QStringLiteral("u"), {1u}));
        // ScaleHealth 1 was sent after the malformed ScaleData, so by now the error must have been
        // reported and can be checked at once.
        QTRY_COMPARE(health, QList<quint32>{1u});
        QCOMPARE(dataErrors,
                 QStringList{QStringLiteral("org.freedesktop.DBus.Error.InvalidSignature: Signal "
                                            "com.Tavik.Connectivity.Manager.ScaleData has body signature \"(duqb)\", "
                                            "expected \"(duqbb)\"")});
        QCOMPARE(data.size(), 0);
        QCOMPARE(healthErrors, QStringList());

        // Four ways to miss u: another type, a signed number of the same size, one argument too
        // many, and none at all.
        const QList<std::pair<QString, QVariantList>> wrongHealth{
            {QStringLiteral("s"), {QStringLiteral("3")}},
            {QStringLiteral("i"), {3}},
            {QStringLiteral("uu"), {3u, 3u}},
            {QString(), {}},
        };
        for (const auto &[signature, args] : wrongHealth)
            QVERIFY(emitSignal(QStringLiteral("ScaleHealth"), signature, args));
        // A correct ScaleData sent last serves as the marker for the four wrong signals before it,
        // and also shows that its own source works on after the earlier error.
        QVERIFY(emitSignal(QStringLiteral("ScaleData"), QStringLiteral("(duqbb)"), {scaleData(70.0, 0, 0, true, true)}));
        QTRY_COMPARE(data.size(), 1);
        QVERIFY(data.first() == (ScaleDataBody{70.0, 0, 0, true, true}));
        // The listener without an error handler counted the correct record and not the malformed
        // one.
        QCOMPARE(quietRecords, 1);
        QCOMPARE(healthErrors.size(), int(wrongHealth.size()));
        QVERIFY(healthErrors.first().contains(QLatin1String("has body signature \"s\", expected \"u\"")));
        // Still the single value from before: none of the four wrong bodies was delivered as a
        // record.
        QCOMPARE(health, QList<quint32>{1u});
        QCOMPARE(dataErrors.size(), 1);
    }

    // With no listener taking errors, a wrong body is printed as one unhandled-error line.
    void unhandledSignalErrorIsOneLine()
    {
        QObject ctx;
        int records = 0;
        QList<quint32> health;
        tavikConnManager().scaleData().listen(&ctx, [&](const auto &) { ++records; });
        tavikConnManager().scaleData().listen(&ctx, [&](const auto &) { ++records; });
        // Its record marks the end of the wait, as ScaleHealth is sent after the malformed
        // ScaleData.
        tavikConnManager().scaleHealth().listen(&ctx, [&](const auto &r) { health << r.body(); });
        StdoutCapture out; // test failures would land in it too: check only after it ends
        // The result is kept and verified after the capture. A QVERIFY here could return early and
        // would print its message into the captured output.
        const bool sent = emitSignal(QStringLiteral("ScaleData"), QStringLiteral("(duqb)"), {scaleData(1.0, 1, 0, true, true, false)})
            && emitSignal(QStringLiteral("ScaleHealth"), QStringLiteral("u"), {2u});
        // A plain loop stands in for QTRY_COMPARE, whose failure would also print into the
        // capture. It gives up after five seconds, or at once if sending failed, and the checks
        // below then report it.
        QDeadlineTimer deadline(5000);
        while (sent && health.isEmpty() && !deadline.hasExpired())
            QTest::qWait(20);
        const QString printed = out.text();
        QVERIFY(sent);
        QCOMPARE(health, QList<quint32>{2u});
        // Two ScaleData listeners are subscribed, yet the text appears once: the error is printed
        // per signal, not per listener.
        QCOMPARE(printed, QStringLiteral("Unhandled error in ScaleData: org.freedesktop.DBus.Error.InvalidSignature: "
                                         "Signal com.Tavik.Connectivity.Manager.ScaleData has body signature "
                                         "\"(duqb)\", expected \"(duqbb)\"\n"));
        QCOMPARE(records, 0);
    }

    // Two listeners get every signal once, in the order they subscribed, over one match rule
    // that stays when they go.
    void listenersShareOneMatchRule()
    {
        // A client on a connection of its own, so that its match rules can be told apart.
        QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("rule-check"));
        QVERIFY(bus.isConnected());
        // Held by pointer so that it can be destroyed at the end, before its connection is given
        // up.
        auto client = std::make_unique<ComTavikConnectivityManager>(bus, kPath);

        QProcess monitor;
        // The filter limits the output to calls made to the bus itself, which include the AddMatch
        // and RemoveMatch requests counted below.
        monitor.start(QStringLiteral("dbus-monitor"),
                      {QStringLiteral("--address"), m_bus.address(),
                       QStringLiteral("type='method_call',interface='org.freedesktop.DBus'")});
        QVERIFY(monitor.waitForStarted());
        // Collects the monitor's output, which arrives in pieces. readMonitor() appends the new
        // part and returns all of it, so a marker split between two reads is still found. The
        // readiness check sends its AddMatch again on each attempt, since a call made before the
        // monitor listens would not be shown.
        QString seen;
        const auto readMonitor = [&] {
            seen += QString::fromUtf8(monitor.readAllStandardOutput());
            return seen;
        };
        // Ready once it shows a rule added after it started.
        QTRY_VERIFY_WITH_TIMEOUT((m_bus.call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                             QStringLiteral("org.freedesktop.DBus"), QStringLiteral("AddMatch"),
                                             {QStringLiteral("type='signal',member='MonitorReady'")}),
                                  readMonitor().contains(QLatin1String("MonitorReady"))),
                                 10000);

        QStringList log;
        QObject ownerA;
        // On the heap so that it can be destroyed halfway through, while ownerA lives to the end
        // and its listener is ended by cancel() instead.
        auto ownerB = std::make_unique<QObject>();
        const int a = client->scaleHealth().listen(&ownerA, [&](const auto &r) { log << QStringLiteral("A%1").arg(r.body()); });
        client->scaleHealth().listen(ownerB.get(), [&](const auto &r) { log << QStringLiteral("B%1").arg(r.body()); });
        for (uint code : {0u, 1u, 2u})
            QVERIFY(emitSignal(QStringLiteral("ScaleHealth"), QStringLiteral("u"), {code}));
        QTRY_COMPARE(log.size(), 6);
        // Each signal reaches both listeners before the next one is delivered: A0, B0, then A1,
        // B1.
        QCOMPARE(log, (QStringList{"A0", "B0", "A1", "B1", "A2", "B2"}));

        // A cancelled listener and one whose owner has gone hear nothing more.
        client->scaleHealth().cancel(a);
        ownerB.reset();
        QObject ownerC;
        // At this moment no earlier listener is left. C must be served by the rule already in
        // place, or the count of added rules below would be 2.
        client->scaleHealth().listen(&ownerC, [&](const auto &r) { log << QStringLiteral("C%1").arg(r.body()); });
        QVERIFY(emitSignal(QStringLiteral("ScaleHealth"), QStringLiteral("u"), {3u}));
        // Six entries from before plus C3. A and B subscribed earlier and would be called before
        // C, so a leftover listener would have put its entry in the log ahead of C3.
        QTRY_COMPARE(log.size(), 7);
        QCOMPARE(log.last(), QStringLiteral("C3"));

        // Flush the monitor with one more marker, then count this connection's rules.
        m_bus.call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                   QStringLiteral("org.freedesktop.DBus"), QStringLiteral("AddMatch"),
                   {QStringLiteral("type='signal',member='MonitorDone'")});
        // The monitor prints calls in the order the bus handled them, so once this marker shows,
        // the client's earlier requests are in the text as well.
        QTRY_VERIFY(readMonitor().contains(QLatin1String("MonitorDone")));
        monitor.kill();
        monitor.waitForFinished();

        int added = 0;
        int removed = 0;
        QString member;
        bool fromClient = false;
        // A call is printed as a header line followed by its arguments on lines of their own. The
        // header sets fromClient and member, and these apply to the argument lines until the next
        // header.
        for (const QString &line : seen.split(u'\n')) {
            if (line.startsWith(QLatin1String("method call"))) {
                // The space after the name keeps a name such as :1.4 from matching :1.42.
                fromClient = line.contains(QStringLiteral("sender=%1 ").arg(bus.baseService()));
                member = line.section(QStringLiteral("member="), 1).trimmed();
            } else if (fromClient && line.contains(QLatin1String("member='ScaleHealth'"))) {
                // No sender in the rule: naming the service there makes QtDBus look its owner up
                // with a blocking call. The client checks each signal's sender itself
                // (lookalikeFromAnotherConnectionIsIgnored).
                QVERIFY2(!line.contains(QLatin1String("sender=")), qPrintable(line));
                QVERIFY2(line.contains(QLatin1String("path='/com/Tavik/Connectivity/Manager'")), qPrintable(line));
                // The comparison counts as 1 or 0, so a rule line adds to at most one of the two
                // totals.
                added += member == QLatin1String("AddMatch");
                removed += member == QLatin1String("RemoveMatch");
            }
        }
        // Three listeners over the life of the source, one rule. It is not removed either when A
        // and B go.
        QCOMPARE(added, 1);
        QCOMPARE(removed, 0);

        // The client goes first, since it works on the connection that is closed next.
        client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("rule-check"));
    }

    // Listeners hear only what arrives after they subscribed.
    void lateListenerMissesEarlierSignals()
    {
        QObject ctx;
        QList<quint32> early;
        QList<quint32> late;
        auto &source = tavikConnManager().biosensorHealth();
        source.listen(&ctx, [&](const auto &r) { early << r.body(); });
        QVERIFY(emitSignal(QStringLiteral("BiosensorHealth"), QStringLiteral("u"), {8u}));
        // The first signal must be delivered before the second listener is added; otherwise it
        // could still be under way and reach both.
        QTRY_COMPARE(early, QList<quint32>{8u});
        source.listen(&ctx, [&](const auto &r) { late << r.body(); });
        QVERIFY(emitSignal(QStringLiteral("BiosensorHealth"), QStringLiteral("u"), {0u}));
        // early subscribed first and late is called in the same delivery, so late has its value
        // once the wait ends. It holds the 0 and not the 8.
        QTRY_COMPARE(early, (QList<quint32>{8u, 0u}));
        QCOMPARE(late, QList<quint32>{0u});
    }

    // A handler may cancel itself and others while a record is delivered.
    void handlersCancellingDuringDelivery()
    {
        QObject ctx;
        QStringList log;
        auto &source = tavikConnManager().availableScales();
        // The handler captures both ids by reference, because they are known only after listen()
        // has returned. Delivery happens later, in the event loop, when both are set.
        int second = 0;
        int first = 0;
        first = source.listen(&ctx, [&](const auto &) {
            log << QStringLiteral("first");
            // The handler ends its own listener, then one that has yet to be called for this
            // record, and adds a third to the source that is calling it. The source has to cope
            // with its listeners changing during the delivery.
            source.cancel(first);
            source.cancel(second);
            source.listen(&ctx, [&](const auto &) { log << QStringLiteral("added"); });
        });
        second = source.listen(&ctx, [&](const auto &) { log << QStringLiteral("second"); });
        QVERIFY(emitSignal(QStringLiteral("AvailableScales"), QStringLiteral("a(ss)"), {marshalled(QList<AvailableDevice>{})}));
        QTRY_VERIFY(!log.isEmpty());
        QVERIFY(emitSignal(QStringLiteral("AvailableScales"), QStringLiteral("a(ss)"), {marshalled(QList<AvailableDevice>{})}));
        QTRY_COMPARE(log.size(), 2);
        // The first signal gives "first" while the second listener is cancelled before its turn;
        // the next signal finds the added listener alone.
        QCOMPARE(log, (QStringList{"first", "added"}));
    }

    // Only the owner of the service name is heard: a lookalike from another connection is not,
    // even when the connection receives it through a broader rule.
    void lookalikeFromAnotherConnectionIsIgnored()
    {
        Probe probe;
        // The empty service name matches any sender, so this connection receives the lookalike as
        // well.
        QVERIFY(dbusClient().connect(QString(), kPath, kIface, QStringLiteral("ScaleHealth"), &probe,
                                     SLOT(seen(QDBusMessage))));
        QObject ctx;
        QList<ComTavikConnectivityManagerScaleHealth> records;
        tavikConnManager().scaleHealth().listen(&ctx, [&](const auto &r) { records << r; });

        QDBusConnection rogue = m_bus.connection();
        // Same path, interface and member as the real signal, with a valid u body, so the sender
        // is the one thing left to tell them apart.
        QDBusMessage lookalike = QDBusMessage::createSignal(kPath, kIface, QStringLiteral("ScaleHealth"));
        lookalike << 4u;
        QVERIFY(rogue.send(lookalike));
        // Without this check an empty record list would prove nothing: the probe shows that the
        // lookalike did reach the connection.
        QTRY_COMPARE(probe.messages.size(), 1);
        QCOMPARE(probe.messages.first().service(), rogue.baseService());

        QVERIFY(emitSignal(QStringLiteral("ScaleHealth"), QStringLiteral("u"), {5u}));
        QTRY_COMPARE(probe.messages.size(), 2);
        // The probe has seen both signals and the listener one, which must be the 5 from the
        // service and not the 4.
        QTRY_COMPARE(records.size(), 1);
        QCOMPARE(records.first().body(), 5u);
        QCOMPARE(records.first().sender, owner());
        // Takes the broad rule away again, so that later tests run with the client's own rule.
        dbusClient().disconnect(QString(), kPath, kIface, QStringLiteral("ScaleHealth"), &probe, SLOT(seen(QDBusMessage)));
    }

    // The first subscription does not wait for the bus to say who owns the service: with the
    // bus daemon stopped, listen() returns (a blocking owner lookup would wait for the call's
    // 25 s timeout), and once the daemon goes on the service's signals arrive.
    void firstListenDoesNotWaitForTheBus()
    {
        const QString name = QStringLiteral("first-listen");
        QDBusConnection fresh = QDBusConnection::connectToBus(m_bus.address(), name);
        QVERIFY(fresh.isConnected());
        // Closes the connection on every way out, including a failed check. The client lives in
        // the inner block and is gone by then.
        const auto done = qScopeGuard([&name] { QDBusConnection::disconnectFromBus(name); });
        // Asked for before the daemon is stopped, as a stopped daemon could not answer.
        const QDBusReply<uint> daemon = m_bus.connection().interface()->servicePid(QStringLiteral("org.freedesktop.DBus"));
        QVERIFY(daemon.isValid());
        {
            ComTavikConnectivityManager client(fresh, kPath);
            QObject ctx;
            QList<quint32> bodies;
            QCOMPARE(::kill(pid_t(daemon.value()), SIGSTOP), 0);
            QElapsedTimer clock;
            clock.start();
            client.scaleHealth().listen(&ctx, [&](const auto &r) { bodies << r.body(); });
            // Stored, and checked only after the daemon runs again: a check that failed in between
            // would leave the bus stopped for the tests that follow.
            const qint64 took = clock.elapsed();
            QCOMPARE(::kill(pid_t(daemon.value()), SIGCONT), 0);
            // Ten seconds leaves room for a slow machine and is still well under the 25 s of a
            // blocking call.
            QVERIFY2(took < 10000, qPrintable(QString::number(took)));

            QVERIFY(emitSignal(QStringLiteral("ScaleHealth"), QStringLiteral("u"), {6u}));
            QTRY_COMPARE(bodies, QList<quint32>{6u});
        }
    }

    // A reply arriving after its context has gone is dropped.
    void replyAfterContextGoneIsDropped()
    {
        bool lateCalled = false;
        auto gone = std::make_unique<QObject>();
        tavikConnManager().callUnpairScale(gone.get(), [&](const Reply<bool> &) { lateCalled = true; });
        tavikConnManager().getVersion(gone.get(), [&](const Reply<QString> &) { lateCalled = true; });
        // The event loop has not run since the two calls, so their replies are still to come when
        // the context goes.
        gone.reset();
        QObject ctx;
        bool done = false;
        // Sent last over the same connection, this call marks the point by which the two dropped
        // replies have had their chance to arrive.
        tavikConnManager().callUnpairScale(&ctx, [&](const Reply<bool> &) { done = true; });
        QTRY_VERIFY(done);
        QCoreApplication::processEvents();
        QVERIFY(!lateCalled);
    }

    // Covers calls that find no service and a subscription made before one exists. The service is
    // started again halfway, so the next test finds the mock running with its default script.
    void serviceAbsent()
    {
        QVERIFY(stopService());
        QObject ctx;
        std::optional<Reply<bool>> pair;
        std::optional<Reply<QString>> version;
        tavikConnManager().callPairScale(QStringLiteral("scale-1"), &ctx, [&](const Reply<bool> &r) { pair = r; });
        tavikConnManager().getVersion(&ctx, [&](const Reply<QString> &r) { version = r; });
        QTRY_VERIFY(pair && version);
        QVERIFY(!pair->ok);
        // Only the error name is compared; the rest of the text is worded by the bus and is shown
        // if the check fails.
        QVERIFY2(pair->error.startsWith(QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown: ")), qPrintable(pair->error));
        QVERIFY(!version->ok);
        QVERIFY2(version->error.startsWith(QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown: ")),
                 qPrintable(version->error));

        // A subscription made while the service is away hears it once it comes.
        QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("before-service"));
        {
            // The inner block destroys this client before its connection is closed below.
            ComTavikConnectivityManager early(bus, kPath);
            QList<quint32> health;
            early.scaleHealth().listen(&ctx, [&](const auto &r) { health << r.body(); });
            QVERIFY(startService());
            QVERIFY(emitSignal(QStringLiteral("ScaleHealth"), QStringLiteral("u"), {4u}));
            QTRY_COMPARE(health, QList<quint32>{4u});
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("before-service"));
    }

    // After the service restarts, the new owner's signals arrive and no stale one does.
    void serviceRestarted()
    {
        QObject ctx;
        QList<ComTavikConnectivityManagerScaleHealth> records;
        // One subscription serves all three rounds, so the client has to follow the change of
        // owner without being asked to listen again.
        tavikConnManager().scaleHealth().listen(&ctx, [&](const auto &r) { records << r; });
        for (uint round = 0; round < 3; ++round) {
            QVERIFY(stopService());
            QVERIFY(startService());
            QVERIFY(emitSignal(QStringLiteral("ScaleHealth"), QStringLiteral("u"), {round}));
            // The count is exact: in round 0 there must be one record, in round 2 three. A signal
            // delivered twice would show in a later round.
            QTRY_COMPARE(records.size(), int(round) + 1);
            QCOMPARE(records.last().body(), round);
            // Looked up again in each round, because the restarted service has a new unique name.
            QCOMPARE(records.last().sender, owner());
        }
    }

    // The simulator shipped for tests and the demo speaks the same interface.
    void againstTheSimulator()
    {
        // The mock has to give up the service name before the simulator can take it. It is not
        // started again, which suits the last test in the class.
        QVERIFY(stopService());
        QVERIFY(m_bus.startSim(QStringLiteral(R"({"period": 60, "pair_delay": 0.05})")));
        QObject ctx;
        // The simulator may report other codes first, so just the last two are compared below: 5
        // followed by 1.
        QList<quint32> health;
        tavikConnManager().scaleHealth().listen(&ctx, [&](const auto &r) { health << r.body(); });
        std::optional<Reply<bool>> pair;
        tavikConnManager().callPairScale(QStringLiteral("C4:7F:51:0A:12:3B"), &ctx, [&](const Reply<bool> &r) { pair = r; });
        QTRY_VERIFY(pair);
        QVERIFY(pair->ok && pair->value);
        // paired, then idle
        QTRY_VERIFY(health.size() >= 2 && health.mid(health.size() - 2) == (QList<quint32>{5u, 1u}));

        std::optional<Reply<QString>> version;
        std::optional<Reply<QList<BiosensorInfo>>> biosensor;
        tavikConnManager().getVersion(&ctx, [&](const auto &r) { version = r; });
        tavikConnManager().getBiosensor(&ctx, [&](const auto &r) { biosensor = r; });
        QTRY_VERIFY(version && biosensor);
        QVERIFY(version->ok && !version->value.isEmpty());
        // Besides the status this makes sure there is an entry, which the call to first() below
        // requires.
        QVERIFY(biosensor->ok && !biosensor->value.isEmpty());
        QCOMPARE(biosensor->value.first().fourth, qint16(87));
    }
};

// Runs the tests with a QCoreApplication, which gives them an event loop without a display. The
// moc output is included below because the Q_OBJECT classes are defined in this source file.
QTEST_GUILESS_MAIN(TestConnectivityClient)
#include "test_connectivity_client.moc"
