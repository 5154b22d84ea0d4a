// SPDX-License-Identifier: GPL-3.0-or-later
#include "BusFixture.h"
#include "network/NetworkManagerClient.h"
#include "network/NetworkManagerSetting.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// The bus name that mock() calls and stopMock() stops. Control calls go to kMain unless another
// path is given.
const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kMain = QStringLiteral("/org/freedesktop");

using GroupedMap = QMap<QString, QVariantMap>;
using MapList = QList<QVariantMap>;

// Wraps the value so that it goes out as a D-Bus variant (`v`). A bare qint64 would be sent as
// `x`, which does not match a method that takes a variant.
QVariant variant(const QVariant &value)
{
    return QVariant::fromValue(QDBusVariant(value));
}

// Waits for a Reply delivered to a callback.
template <typename T>
struct Waiter
{
    // Shared with the callback, so a reply that comes after wait() has timed out and the Waiter is
    // gone still writes to live memory. Empty means no reply yet.
    std::shared_ptr<std::optional<Reply<T>>> result = std::make_shared<std::optional<Reply<T>>>();
    // The lambda captures the shared pointer and not `this`, so it does not depend on the Waiter's
    // lifetime. A second reply would overwrite the first.
    std::function<void(const Reply<T> &)> callback()
    {
        return [r = result](const Reply<T> &reply) { *r = reply; };
    }
    // Runs the event loop until a reply is stored, for at most 10 seconds. An error reply ends the
    // wait too, so callers check `ok` after it.
    bool wait()
    {
        return QTest::qWaitFor([this] { return result->has_value(); }, 10000);
    }
    // Call this only after wait() has returned true: dereferencing an empty optional is undefined.
    const Reply<T> &reply() const { return **result; }
};

} // namespace

// Lets QVariant carry the type. The macro has to stand at global scope, so it follows the closed
// namespace; how the type is put on the bus is registered in initTestCase().
Q_DECLARE_METATYPE(GroupedMap)
Q_DECLARE_METATYPE(MapList)

class TestNmMirror : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the slots in the order declared here, and they share one bus, one nmClient()
    // and the members below. The first test needs a bus without a daemon, the second starts it,
    // and readsDevicesAndAccessPoints() fills the paths that later tests use. Moving a slot, or
    // running one alone, changes what the others find.
    void initTestCase();
    void startsWithoutNetworkManager();
    void loadsWhenNetworkManagerAppears();
    void readsDevicesAndAccessPoints();
    void followsPropertyChanges_data();
    void followsPropertyChanges();
    void ignoresSignalsFromOtherSenders();
    void followsScansAndAccessPoints();
    void addsActivatesAndDeletesProfiles();
    void reportsFailedCalls();
    void dropsCallbacksOfDestroyedContext();
    void dropsAndReloadsWhenNetworkManagerRestarts();

private:
    // A failed call is logged and does not end the test by itself; the failure then shows in the
    // caller's next check. The reply is handed back for mockPath() to read.
    QDBusMessage mock(const QString &method, const QVariantList &args, const QString &path = kMain)
    {
        QDBusMessage reply = m_bus.mockCall(kService, path, method, args);
        if (reply.type() != QDBusMessage::ReplyMessage)
            qWarning("%s failed: %s", qPrintable(method), qPrintable(reply.errorMessage()));
        return reply;
    }
    // Takes the object path from the first argument of the reply. value(0) gives an invalid
    // QVariant, and so an empty string, when the reply has no arguments.
    QString mockPath(const QString &method, const QVariantList &args)
    {
        return mock(method, args).arguments().value(0).toString();
    }

    BusFixture m_bus;
    // The running mock, kept so that the restart test can stop it and then store its successor
    // here.
    QProcess *m_nm = nullptr;
    // This path and the three after it are set by readsDevicesAndAccessPoints() and are empty
    // until then.
    QString m_wifi;
    QString m_ethernet;
    QString m_cafe;
    QString m_open;
};

void TestNmMirror::initTestCase()
{
    // The types need their marshalling functions before the first message that carries them:
    // `a{sa{sv}}` for GroupedMap and `aa{sv}` for MapList.
    qDBusRegisterMetaType<GroupedMap>();
    qDBusRegisterMetaType<MapList>();
    QVERIFY(m_bus.start());
}

// connectToDaemon() has to complete on a bus where nobody owns the service name, so its callback
// means "the first look is over" and not "the daemon is there". Without a daemon the state reads 0
// and the lists are empty.
void TestNmMirror::startsWithoutNetworkManager()
{
    bool done = false;
    QObject context;
    nmClient().connectToDaemon(&context, [&done] { done = true; });
    QTRY_VERIFY(done);
    QVERIFY(!nmClient().isDaemonPresent());
    QCOMPARE(nmClient().globalState(), 0u);
    QVERIFY(nmClient().allDevices().isEmpty());
    QVERIFY(nmClient().objectPaths().isEmpty());

    // A later caller completes at once as well.
    bool again = false;
    nmClient().connectToDaemon(&context, [&again] { again = true; });
    QTRY_VERIFY(again);
}

void TestNmMirror::loadsWhenNetworkManagerAppears()
{
    // The spy is set up before the mock starts, or the signal could pass unseen.
    QSignalSpy appeared(&nmClient(), &NetworkManagerClient::daemonAppeared);
    m_nm = m_bus.startNetworkManager();
    QVERIFY(m_nm);
    // After this wait the checks are made at once, without retries: daemonAppeared must come only
    // when the objects have been loaded.
    QTRY_COMPARE(appeared.count(), 1);
    QVERIFY(nmClient().isDaemonPresent());
    QCOMPARE(nmClient().globalState(), 70u);
    // The settings object is mirrored even while it holds no profiles, so an empty list here does
    // not mean that the object is absent.
    QVERIFY(nmClient().hasInterface(NetworkManagerClient::SettingsPath, NetworkManagerClient::SettingsInterface));
    QVERIFY(nmClient().settingsConnections().isEmpty());
    QVERIFY(nmClient().firstWirelessDevice().isEmpty());
}

// The daemon is already loaded, so these objects reach the mirror through its signals and not
// through the first load.
void TestNmMirror::readsDevicesAndAccessPoints()
{
    m_ethernet = mockPath("AddEthernetDevice", {QStringLiteral("eth0"), QStringLiteral("eth0"), 100});
    // The last argument is the device state: the 30 given here is what deviceState() returns
    // below.
    m_wifi = mockPath("AddWiFiDevice", {QStringLiteral("wlan0"), QStringLiteral("wlan0"), 30});
    // The strength has to be a single D-Bus byte (`y`), hence the uchar; a plain 82 would go out
    // as an int. The one flags value, 0x188, comes back as both the WPA and the RSN flags.
    m_cafe = mockPath("AddAccessPoint", {m_wifi, QStringLiteral("cafe"), QStringLiteral("Caf\u00e9"),
                                         QStringLiteral("11:22:33:44:55:01"), 2u, 2437u, 54000u,
                                         QVariant::fromValue(uchar(82)), 0x188u});
    m_open = mockPath("AddAccessPoint", {m_wifi, QStringLiteral("open"), QStringLiteral("Open"),
                                         QStringLiteral("11:22:33:44:55:02"), 2u, 2412u, 54000u,
                                         QVariant::fromValue(uchar(40)), 0u});
    QVERIFY(!m_wifi.isEmpty() && !m_cafe.isEmpty() && !m_open.isEmpty());

    NetworkManagerClient &nm = nmClient();
    // The access points were added last, and the bus keeps the order of one sender's messages.
    // Once both are seen, the devices have arrived too, and the checks that follow need no wait.
    QTRY_COMPARE(nm.accessPoints(m_wifi), (QStringList{m_cafe, m_open}));
    QCOMPARE(nm.allDevices(), (QStringList{m_ethernet, m_wifi}));
    QCOMPARE(nm.firstWirelessDevice(), m_wifi);
    QCOMPARE(nm.property(m_wifi, NetworkManagerClient::DeviceInterface, QStringLiteral("DeviceType")).toUInt(), 2u);
    QCOMPARE(nm.property(m_ethernet, NetworkManagerClient::DeviceInterface, QStringLiteral("DeviceType")).toUInt(), 1u);
    QCOMPARE(nm.deviceState(m_wifi), 30u);
    QCOMPARE(nm.deviceActiveConnection(m_wifi), QString()); // "/" reads as none
    QCOMPARE(nm.activeAccessPoint(m_wifi), QString());
    // With no scan time known the result is -1, which cannot be mistaken for a time of 0.
    QCOMPARE(nm.lastScan(m_wifi), -1);

    // The SSID stays raw bytes: the last letter, U+00E9, is the two bytes c3 a9 in UTF-8, so the
    // name is five bytes long.
    QCOMPARE(nm.accessPointSsid(m_cafe), QByteArray("Caf\xc3\xa9"));
    QCOMPARE(nm.accessPointStrength(m_cafe), 82);
    QCOMPARE(nm.accessPointWpaFlags(m_cafe), 0x188u);
    QCOMPARE(nm.accessPointRsnFlags(m_cafe), 0x188u);
    QCOMPARE(nm.accessPointStrength(m_open), 40);
    QCOMPARE(nm.accessPointWpaFlags(m_open), 0u);
    // Unknown objects read as absent, not as a crash or a stale value.
    QCOMPARE(nm.accessPointStrength(QStringLiteral("/org/freedesktop/NetworkManager/AccessPoint/none")), 0);
    QVERIFY(!nm.property(m_wifi, NetworkManagerClient::WirelessInterface, QStringLiteral("Nope")).isValid());
}

// `sent` is the raw number given to the mock and `read` is what globalState() makes of it. 35 and
// 80 are not states it knows, so they read as 0. The 70 row must stay last, because
// ignoresSignalsFromOtherSenders() starts from that state.
void TestNmMirror::followsPropertyChanges_data()
{
    QTest::addColumn<quint32>("sent");
    QTest::addColumn<quint32>("read");
    QTest::newRow("disconnected") << 20u << 20u;
    QTest::newRow("connected site") << 60u << 60u;
    QTest::newRow("between states") << 35u << 0u;
    QTest::newRow("beyond the range") << 80u << 0u;
    QTest::newRow("connected global") << 70u << 70u;
}

// Checks two levels for each row: property() keeps the number as sent, while globalState() lets
// only known states through. For 35 the first gives 35 and the second 0.
void TestNmMirror::followsPropertyChanges()
{
    QFETCH(quint32, sent);
    QFETCH(quint32, read);
    // The mock's helper sends the value as a variant inside a variant.
    QSignalSpy changed(&nmClient(), &NetworkManagerClient::propertiesChanged);
    mock("SetGlobalConnectionState", {sent});
    QTRY_VERIFY(!changed.isEmpty());
    QCOMPARE(nmClient().property(NetworkManagerClient::ManagerPath, NetworkManagerClient::ManagerInterface,
                                 QStringLiteral("State"))
                 .toUInt(),
             sent);
    QCOMPARE(nmClient().globalState(), read);
}

void TestNmMirror::ignoresSignalsFromOtherSenders()
{
    // The state left by the last row of followsPropertyChanges(). It has to differ from the 10 in
    // the spoof, or the final check would prove nothing.
    QCOMPARE(nmClient().globalState(), 70u);
    // Path, interface and member are the same as in a real change. What differs is the sender,
    // which is the test's own connection and not the owner of the service name.
    QDBusMessage spoof = QDBusMessage::createSignal(NetworkManagerClient::ManagerPath,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("PropertiesChanged"));
    spoof << NetworkManagerClient::ManagerInterface << QVariantMap{{QStringLiteral("State"), 10u}} << QStringList();
    QVERIFY(m_bus.connection().send(spoof));
    // A change from NetworkManager sent after the spoof: once it is seen, the spoof has been too.
    mock("SetConnectivity", {2u});
    QTRY_COMPARE(nmClient()
                     .property(NetworkManagerClient::ManagerPath, NetworkManagerClient::ManagerInterface,
                               QStringLiteral("Connectivity"))
                     .toUInt(),
                 2u);
    // An accepted spoof would show as 10 here.
    QCOMPARE(nmClient().globalState(), 70u);
}

void TestNmMirror::followsScansAndAccessPoints()
{
    NetworkManagerClient &nm = nmClient();
    const QString wireless = NetworkManagerClient::WirelessInterface;
    // The property is first added on the device object itself. SetProperty then goes to the main
    // object, with the target path as its first argument, and makes the change that the mirror
    // must follow.
    mock("AddProperty", {wireless, QStringLiteral("LastScan"), variant(qint64(-1))}, m_wifi);
    mock("SetProperty", {m_wifi, wireless, QStringLiteral("LastScan"), variant(qint64(52341))});
    QTRY_COMPARE(nm.lastScan(m_wifi), 52341);

    // A D-Bus object path cannot be empty, so "/" stands for "none" until the real access point is
    // set.
    mock("AddProperty", {wireless, QStringLiteral("ActiveAccessPoint"), variant(QVariant::fromValue(QDBusObjectPath("/")))},
         m_wifi);
    mock("SetProperty",
         {m_wifi, wireless, QStringLiteral("ActiveAccessPoint"), variant(QVariant::fromValue(QDBusObjectPath(m_cafe)))});
    QTRY_COMPARE(nm.activeAccessPoint(m_wifi), m_cafe);

    mock("SetProperty", {m_cafe, NetworkManagerClient::AccessPointInterface, QStringLiteral("Strength"),
                         variant(QVariant::fromValue(uchar(33)))});
    QTRY_COMPARE(nm.accessPointStrength(m_cafe), 33);

    mock("RemoveAccessPoint", {m_wifi, m_open});
    QTRY_VERIFY(!nm.hasObject(m_open));
    // No wait here: when the object is gone, the device's list must no longer name it either.
    QCOMPARE(nm.accessPoints(m_wifi), QStringList{m_cafe});
}

// Takes one profile through its whole life: add, read back, activate, give an address, delete.
// Each reply supplies the path for the next step, so a failed step ends the test there.
void TestNmMirror::addsActivatesAndDeletesProfiles()
{
    NetworkManagerClient &nm = nmClient();
    QObject context;

    const QString name = QStringLiteral("Caf\u00e9");
    Waiter<QString> added;
    nm.addConnection(NetworkManagerSetting(name.toUtf8(), QStringLiteral("correct horse")).ser(), &context, added.callback());
    QVERIFY(added.wait());
    QVERIFY2(added.reply().ok, qPrintable(added.reply().error));
    const QString profile = added.reply().value;
    // The reply to the call and the mirror's own update arrive separately, so the new path may be
    // missing from the list for a moment.
    QTRY_VERIFY(nm.settingsConnections().contains(profile));

    Waiter<QVariantMap> settings;
    nm.getSettings(profile, &context, settings.callback());
    QVERIFY(settings.wait());
    QVERIFY2(settings.reply().ok, qPrintable(settings.reply().error));
    const QVariantMap wireless = settings.reply().value.value(QStringLiteral("802-11-wireless")).toMap();
    QCOMPARE(wireless.value(QStringLiteral("ssid")).userType(), int(QMetaType::QByteArray)); // went out as `ay`
    // Parses the map that came back over the bus, so ser() and de() are checked against each other
    // with real D-Bus types in between.
    const auto read = NetworkManagerSetting::de(settings.reply().value);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.value.wireless.ssid, name);
    QCOMPARE(read.value.connection.id, name);
    QCOMPARE(read.value.security->keyMgmt.value_or(QString()), QStringLiteral("wpa-psk"));

    Waiter<QString> activated;
    // The last path picks the access point. The reply carries the path of the new active
    // connection, which is not the profile's path.
    nm.activateConnection(profile, m_wifi, m_cafe, &context, activated.callback());
    QVERIFY(activated.wait());
    QVERIFY2(activated.reply().ok, qPrintable(activated.reply().error));
    const QString active = activated.reply().value;
    QTRY_COMPARE(nm.deviceActiveConnection(m_wifi), active);
    QCOMPARE(nm.deviceState(m_wifi), NetworkManagerClient::DeviceStateActivated);
    QTRY_COMPARE(nm.activeConnectionState(active), NetworkManagerClient::ActiveStateActivated);
    // Leads back from the active connection to the profile it was made from.
    QCOMPARE(nm.activeConnectionConnection(active), profile);
    QCOMPARE(nm.activeConnectionIp4Config(active), QString());

    // An IPv4 configuration announced by NetworkManager, then linked from the active connection.
    const QString ip4 = QStringLiteral("/org/freedesktop/NetworkManager/IP4Config/7");
    // An array of maps with one entry, the shape in which AddressData is sent: an address and its
    // prefix length of 24.
    const MapList addresses{{{QStringLiteral("address"), QStringLiteral("192.168.1.23")},
                             {QStringLiteral("prefix"), 24u}}};
    const GroupedMap interfaces{
        {NetworkManagerClient::IP4ConfigInterface, QVariantMap{{QStringLiteral("AddressData"), QVariant::fromValue(addresses)}}}};
    // Signature and arguments are given side by side, so their order must agree: the object path
    // (`o`) first, then the interfaces with their properties (`a{sa{sv}}`).
    mock("EmitSignal", {QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("InterfacesAdded"),
                        QStringLiteral("oa{sa{sv}}"),
                        QVariantList{variant(QVariant::fromValue(QDBusObjectPath(ip4))), variant(QVariant::fromValue(interfaces))}});
    mock("AddProperty", {NetworkManagerClient::ActiveInterface, QStringLiteral("Ip4Config"),
                         variant(QVariant::fromValue(QDBusObjectPath("/")))},
         active);
    mock("SetProperty", {active, NetworkManagerClient::ActiveInterface, QStringLiteral("Ip4Config"),
                         variant(QVariant::fromValue(QDBusObjectPath(ip4)))});
    QTRY_COMPARE(nm.activeConnectionIp4Config(active), ip4);
    const QVariantList data = nm.ip4AddressData(ip4);
    // The size is checked first because first() must not be called on an empty list.
    QCOMPARE(data.size(), 1);
    QCOMPARE(data.first().toMap().value(QStringLiteral("address")).toString(), QStringLiteral("192.168.1.23"));

    Waiter<bool> deleted;
    nm.deleteConnection(profile, &context, deleted.callback());
    QVERIFY(deleted.wait());
    QVERIFY2(deleted.reply().ok, qPrintable(deleted.reply().error));
    QTRY_VERIFY(!nm.settingsConnections().contains(profile));
    // Deleting the profile also ends the connection made from it, and the device then reads as
    // having none.
    QTRY_VERIFY(!nm.hasObject(active));
    QCOMPARE(nm.deviceActiveConnection(m_wifi), QString());

    Waiter<QString> open;
    nm.addConnection(NetworkManagerSetting::unprotected(QByteArrayLiteral("Open")).ser(), &context, open.callback());
    QVERIFY(open.wait());
    QVERIFY2(open.reply().ok, qPrintable(open.reply().error));
    Waiter<QVariantMap> openSettings;
    nm.getSettings(open.reply().value, &context, openSettings.callback());
    QVERIFY(openSettings.wait());
    // QMap returns its keys sorted, so the order is fixed. A profile without a password must carry
    // no security group, which would show up here as a fifth key.
    QCOMPARE(openSettings.reply().value.keys(),
             (QStringList{"802-11-wireless", "connection", "ipv4", "ipv6"}));
}

// A failed call still runs its callback, with `ok` false and an error text. The scan that succeeds
// comes first, to show that the next one fails because of its path and not because of the method.
void TestNmMirror::reportsFailedCalls()
{
    NetworkManagerClient &nm = nmClient();
    QObject context;

    Waiter<bool> scan;
    nm.requestScan(m_wifi, &context, scan.callback());
    QVERIFY(scan.wait());
    QVERIFY2(scan.reply().ok, qPrintable(scan.reply().error));

    Waiter<bool> noDevice;
    nm.requestScan(QStringLiteral("/org/freedesktop/NetworkManager/Devices/gone"), &context, noDevice.callback());
    QVERIFY(noDevice.wait());
    QVERIFY(!noDevice.reply().ok);
    // The text begins with the D-Bus error name, so callers can tell kinds of failure apart by it.
    QVERIFY(noDevice.reply().error.startsWith(QStringLiteral("org.freedesktop.DBus.Error.")));

    // The mock's devices have no Disconnect: an error reply, not a success.
    Waiter<bool> disconnected;
    nm.disconnectDevice(m_wifi, &context, disconnected.callback());
    QVERIFY(disconnected.wait());
    QVERIFY(!disconnected.reply().ok);
    QVERIFY(!disconnected.reply().error.isEmpty());

    Waiter<QVariantMap> gone;
    nm.getSettings(QStringLiteral("/org/freedesktop/NetworkManager/Settings/99"), &context, gone.callback());
    QVERIFY(gone.wait());
    QVERIFY(!gone.reply().ok);
    // A failed reply carries an empty value, not remains of an earlier one.
    QVERIFY(gone.reply().value.isEmpty());

    Waiter<QString> activation;
    // The empty access point means that none is chosen. The call fails over the profile, which
    // does not exist.
    nm.activateConnection(QStringLiteral("/org/freedesktop/NetworkManager/Settings/99"), m_wifi, QString(), &context,
                          activation.callback());
    QVERIFY(activation.wait());
    QVERIFY(!activation.reply().ok);
    QVERIFY(!activation.reply().error.isEmpty());
}

// The event loop does not run between the first call and the end of the inner block, so the
// context is gone before its reply can be handled. `called` lives outside that block, so a
// callback that did run would still write to a live variable.
void TestNmMirror::dropsCallbacksOfDestroyedContext()
{
    bool called = false;
    Waiter<bool> later;
    {
        QObject context;
        nmClient().requestScan(m_wifi, &context, [&called](const Reply<bool> &) { called = true; });
    }
    // A call sent afterwards answers after the first one: by then the first would have arrived.
    QObject context;
    nmClient().requestScan(m_wifi, &context, later.callback());
    QVERIFY(later.wait());
    QVERIFY(!called);
}

void TestNmMirror::dropsAndReloadsWhenNetworkManagerRestarts()
{
    NetworkManagerClient &nm = nmClient();
    // There has to be something to drop, or the emptiness checked below would mean nothing.
    QVERIFY(!nm.allDevices().isEmpty());
    QSignalSpy vanished(&nm, &NetworkManagerClient::daemonVanished);
    QSignalSpy appeared(&nm, &NetworkManagerClient::daemonAppeared);

    // When the service name loses its owner, the whole mirror is emptied and reads as it did
    // before the first start.
    m_bus.stopMock(m_nm, kService);
    QTRY_COMPARE(vanished.count(), 1);
    QVERIFY(!nm.isDaemonPresent());
    QVERIFY(nm.objectPaths().isEmpty());
    QCOMPARE(nm.globalState(), 0u);
    QVERIFY(nm.firstWirelessDevice().isEmpty());

    // Starts with a state of 50 where the first mock had 70, so a value kept from the old daemon
    // would be noticed.
    m_nm = m_bus.startNetworkManager(QStringLiteral("{\"State\": 50}"));
    QVERIFY(m_nm);
    QTRY_COMPARE(appeared.count(), 1);
    QCOMPARE(nm.globalState(), 50u);
    QVERIFY(nm.allDevices().isEmpty());

    // Changes from the new daemon are followed as before.
    const QString device = mockPath("AddWiFiDevice", {QStringLiteral("wlan1"), QStringLiteral("wlan1"), 20});
    QTRY_COMPARE(nm.allDevices(), QStringList{device});
    QCOMPARE(nm.deviceState(device), 20u);
}

// No window is needed, but D-Bus replies and signals need the event loop of a core application.
QTEST_GUILESS_MAIN(TestNmMirror)
#include "test_nm_mirror.moc"
