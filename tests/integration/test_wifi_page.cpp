// SPDX-License-Identifier: GPL-3.0-or-later
#include "BusFixture.h"
#include "SettingsHost.h"
#include "TestEnv.h"
#include "bus/DBusValues.h"
#include "network/NetworkManagerClient.h"
#include "network/NetworkManagerSetting.h"
#include "settings/WifiState.h"
#include "settings/WifiListModel.h"
#include "WifiRows.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QtTest>
#include <csignal>

namespace {

// kRoot is the object that takes the mock's control calls, such as adding an access point or
// setting a property, so mock() uses it as its default path. kIp4 is not part of the mock at
// start: initTestCase adds it, and giveAddress points active connections at it.
const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kRoot = QStringLiteral("/org/freedesktop");
const QString kIp4 = QStringLiteral("/org/freedesktop/NetworkManager/IP4Config/1");

using GroupedMap = QMap<QString, QVariantMap>;
using MapList = QList<QVariantMap>;

// QtDBus sends a QVariant argument as the type it holds, so a string would travel as "s". Wrapping
// it in QDBusVariant makes it travel as a D-Bus variant ("v"), which is how the mock takes
// property values.
QVariant variant(const QVariant &value)
{
    return QVariant::fromValue(QDBusVariant(value));
}
// D-Bus has no empty object path; NetworkManager writes "/" where it means none. An empty string
// therefore becomes "/", so that setActiveAccessPoint(QString()) clears the access point instead
// of sending an invalid path. A plain QString would also go out as a string and not as an object
// path.
QVariant objectPath(const QString &path)
{
    return QVariant::fromValue(QDBusObjectPath(path.isEmpty() ? QStringLiteral("/") : path));
}

// One entry of a mock object's call log, as calls() returns it. The arguments have already been
// through plainDBusValue, so tests can read nested dictionaries with toMap() and paths with
// toString().
struct Call {
    QString method;
    QVariantList args;
};

// One (name, in, out, code) entry of dbusmock's AddObject.
struct MockMethod {
    // The order of the fields is the order on the wire: both stream operators below follow it, and
    // a change here needs the same change in the two of them.
    QString name, in, out, code;
};
// QtDBus finds a type's signature by running this operator, so what it writes is the type: one
// structure of four strings, (ssss). Without beginStructure and endStructure the strings would not
// form one element of the method array that AddObject takes.
QDBusArgument &operator<<(QDBusArgument &arg, const MockMethod &m)
{
    arg.beginStructure();
    arg << m.name << m.in << m.out << m.code;
    arg.endStructure();
    return arg;
}
// Registering a type with QtDBus takes both operators, so the reader is needed although the tests
// only send such lists. It must read the fields in the order in which they were written.
const QDBusArgument &operator>>(const QDBusArgument &arg, MockMethod &m)
{
    arg.beginStructure();
    arg >> m.name >> m.in >> m.out >> m.code;
    arg.endStructure();
    return arg;
}

} // namespace

// Lets QVariant::fromValue hold these types. Sending them over the bus needs a second step, the
// qDBusRegisterMetaType calls in initTestCase.
Q_DECLARE_METATYPE(GroupedMap)
Q_DECLARE_METATYPE(MapList)
Q_DECLARE_METATYPE(MockMethod)

// The Wi-Fi page inside the settings dialog, against dbusmock's NetworkManager. The mock lacks
// LastScan, ActiveAccessPoint, Device.Disconnect and IPv4 configurations: the scenario adds
// them, the way NetworkManager publishes them.
class TestWifiPage : public QObject
{
    Q_OBJECT

    BusFixture bus;
    // The path of the Wi-Fi device. It stays empty until listsAccessPointsAndPacesScans creates
    // the device, and the tests after that one use it. Qt Test runs the slots in the order of
    // their declaration, so the order of the tests in this class matters: the test without a
    // wireless device has to come first, and a later test run alone would find this path and the
    // ones below empty.
    QString wifi;
    // Object paths of the access points, set once by listsAccessPointsAndPacesScans and kept by
    // resetNetwork. They are also the keys of the rows in the Available list, which is how tests
    // tell the two networks named "Twin" apart.
    QString home, twin1, twin2, open, wep, hidden, bad;

    // Calls a method on one of the mock's objects and returns the reply. A call that fails leaves
    // only a warning in the output; the test itself fails later, at the wait for the effect that
    // did not come.
    QDBusMessage mock(const QString &method, const QVariantList &args, const QString &path = kRoot)
    {
        const QDBusMessage reply = bus.mockCall(kService, path, method, args);
        // A QCOMPARE would not do here: the Qt Test macros leave the function with a plain return,
        // which a function with a result cannot have.
        if (reply.type() != QDBusMessage::ReplyMessage)
            qWarning("%s failed: %s", qPrintable(method), qPrintable(reply.errorMessage()));
        return reply;
    }
    QString addAccessPoint(const QString &name, const QString &ssid, int strength, quint32 security)
    {
        // The last part of the hardware address is the strength in two decimal digits: 80 gives
        // 11:22:33:44:55:80. Access points added with different strengths so get different
        // addresses. The number types matter as well, since 2u goes out as an unsigned 32-bit
        // value and uchar as a byte. The result is the path of the new object.
        return mock(QStringLiteral("AddAccessPoint"),
                    {wifi, name, ssid, QStringLiteral("11:22:33:44:55:%1").arg(strength, 2, 10, QLatin1Char('0')), 2u,
                     2412u, 54000u, QVariant::fromValue(uchar(strength)), security})
            .arguments()
            .value(0)
            .toString();
    }
    // Changes the property in the mock only. The client's mirror hears of it later over the bus,
    // so a caller has to wait on nmClient() before it relies on the new value, as the two helpers
    // below do.
    void setProperty(const QString &path, const QString &interface, const QString &name, const QVariant &value)
    {
        mock(QStringLiteral("SetProperty"), {path, interface, name, variant(value)});
    }
    // Returns once the mirror shows the state, so that the next step of a test does not act on the
    // old one. The wait leaves only this function when it times out; the calling test goes on,
    // marked as failed.
    void setDeviceState(quint32 state)
    {
        setProperty(wifi, NetworkManagerClient::DeviceInterface, QStringLiteral("State"), state);
        QTRY_COMPARE(nmClient().deviceState(wifi), state);
    }
    // An empty `ap` means none. It goes out as "/" and the mirror gives it back as an empty
    // string, so the same value serves for setting and for comparing.
    void setActiveAccessPoint(const QString &ap)
    {
        setProperty(wifi, NetworkManagerClient::WirelessInterface, QStringLiteral("ActiveAccessPoint"), objectPath(ap));
        QTRY_COMPARE(nmClient().activeAccessPoint(wifi), ap);
    }
    // Reads the call log of one mock object and keeps the entries of one method, oldest first, so
    // first() is the earliest call and at(1) the second. The interface is not compared, only the
    // name. The log grows until ClearCalls empties it.
    QList<Call> calls(const QString &path, const QString &method)
    {
        QList<Call> out;
        const QDBusMessage reply = mock(QStringLiteral("GetCalls"), {}, path);
        // Each row holds a time stamp, the method name and the list of arguments, hence fields 1
        // and 2 below. plainDBusValue turns the nested D-Bus containers into ordinary lists and
        // maps first.
        const QVariantList rows = plainDBusValue(reply.arguments().value(0)).toList();
        for (const QVariant &row : rows) {
            const QVariantList fields = row.toList();
            if (fields.value(1).toString() == method)
                out.append({method, fields.value(2).toList()});
        }
        return out;
    }
    // Counts since the object's log was last cleared. resetNetwork clears the logs of the device,
    // the settings and the manager, but not those of profiles, so tests that count GetSettings
    // take a number beforehand and compare with it.
    int callCount(const QString &path, const QString &method) { return calls(path, method).size(); }

    // A saved profile added behind the page's back, as another client would.
    QString addProfile(const ConnectionSettings &settings)
    {
        // The call goes straight to the service and not through nmClient(). The mock logs it like
        // one of the page's own, so a test that adds a profile and then counts AddConnection has
        // to allow for it, as tapDuringReloadUsesTheSavedProfile does.
        const QDBusMessage reply = bus.call(kService, NetworkManagerClient::SettingsPath,
                                            NetworkManagerClient::SettingsInterface, QStringLiteral("AddConnection"),
                                            {QVariant::fromValue(settings)});
        const QString path = plainDBusValue(reply.arguments().value(0)).toString();
        // The wait sits in a lambda because the macro returns without a value when it fails, which
        // this function could not do. After a timeout the test is marked as failed and the path is
        // still returned.
        [&] { QTRY_VERIFY(nmClient().settingsConnections().contains(path)); }();
        return path;
    }
    QVariantMap profileSettings(const QString &profile)
    {
        const QDBusMessage reply = bus.call(kService, profile, NetworkManagerClient::ConnectionInterface,
                                            QStringLiteral("GetSettings"));
        return plainDBusValue(reply.arguments().value(0)).toMap();
    }
    // Activates a profile as NetworkManager would, with an IPv4 address and the active access point.
    QString activate(const QString &profile, const QString &ap)
    {
        // The arguments are the profile, the device and the access point, all as object paths. The
        // call lands in the manager's log next to those the page makes.
        const QDBusMessage reply = bus.call(kService, NetworkManagerClient::ManagerPath,
                                            NetworkManagerClient::ManagerInterface, QStringLiteral("ActivateConnection"),
                                            {objectPath(profile), objectPath(wifi), objectPath(ap)});
        // The reply is the path of the new active connection. The profile is activated at this
        // point but has no address, and the page does not show a network as connected before it
        // has one; giveAddress supplies it.
        const QString active = plainDBusValue(reply.arguments().value(0)).toString();
        giveAddress(active, ap);
        return active;
    }
    void giveAddress(const QString &active, const QString &ap)
    {
        // The mock's active connection has no Ip4Config, so the property is created first, as "/"
        // for none, and then changed to kIp4. AddProperty works on the object it is called on,
        // which is why the path here is the active connection and not kRoot.
        mock(QStringLiteral("AddProperty"), {NetworkManagerClient::ActiveInterface, QStringLiteral("Ip4Config"),
                                             variant(objectPath({}))},
             active);
        setProperty(active, NetworkManagerClient::ActiveInterface, QStringLiteral("Ip4Config"), objectPath(kIp4));
        setActiveAccessPoint(ap);
        // Only when the mirror has followed does the page have an address to find, so callers can
        // go on to wait for the connected view.
        QTRY_COMPARE(nmClient().activeConnectionIp4Config(active), kIp4);
    }

    // Back to a disconnected device without profiles, and empty call logs.
    void resetNetwork()
    {
        // Undoes what the previous test left, in an order that matters: the active connection goes
        // first, then the profiles it may have used, then the device's own properties, and the
        // call logs last, so that this tidying is not counted by the test that follows. Access
        // points are left alone.
        const QString active = nmClient().deviceActiveConnection(wifi);
        if (!active.isEmpty())
            mock(QStringLiteral("RemoveActiveConnection"), {wifi, active});
        // The profiles are deleted as another client would delete them. The mirror learns of it
        // afterwards, so the wait below stands after the loop and covers all of them together.
        for (const QString &profile : nmClient().settingsConnections())
            bus.call(kService, profile, NetworkManagerClient::ConnectionInterface, QStringLiteral("Delete"));
        QTRY_VERIFY(nmClient().settingsConnections().isEmpty());
        // ActiveAccessPoint is set by the tests and not by the mock, so removing the active
        // connection does not clear it; it has to be done by hand.
        setActiveAccessPoint(QString());
        setDeviceState(30);
        // Cleared last, so that a test can expect exact counts such as one ActivateConnection. The
        // logs of profiles are not among these.
        for (const QString &path : {wifi, NetworkManagerClient::SettingsPath, NetworkManagerClient::ManagerPath})
            mock(QStringLiteral("ClearCalls"), {}, path);
    }

    // Opens the settings dialog in a window of its own and goes to the Wi-Fi page. A check that
    // fails in here ends this function and not the test, so each caller looks at
    // QTest::currentTestFailed() before it uses the page.
    static void openWifi(UiHarness &ui)
    {
        QVERIFY(ui.loadInline(SettingsHost::qml));
        QObject *popup = SettingsHost::findObject(ui, QStringLiteral("settingsPopup"));
        QVERIFY(popup);
        // The popup is known here only as a QObject from QML, so its show() is called by name.
        QMetaObject::invokeMethod(popup, "show");
        QTRY_VERIFY(popup->property("opened").toBool());
        // Menu entries are numbered from 0, so entry 2 is the third one.
        QTRY_VERIFY(ui.find(QStringLiteral("settingsEntry2")));
        // In a window made right after the previous test's, the first tap on the menu is at
        // times not delivered; tap again until the page comes.
        for (int i = 0; i < 3 && !ui.find(QStringLiteral("wifiWidget")); ++i) {
            // The loop looks for the page before each tap, so a tap that worked is not followed by
            // another. With three tries of a second each, a page that never comes costs about
            // three seconds.
            ui.tap(QStringLiteral("settingsEntry2"));
            (void)QTest::qWaitFor([&ui] { return ui.find(QStringLiteral("wifiWidget")) != nullptr; }, 1000);
        }
        // The loop also ends when its tries are used up, so only this check tells whether the page
        // came.
        QVERIFY(ui.find(QStringLiteral("wifiWidget")));
        QTRY_VERIFY(ui.find(QStringLiteral("settingsLabel"))->opacity() > 0.5);
    }

    // The page owns its state, so the pointer is good only while the page is there. Tests that
    // close the dialog hold it in a QPointer and wait for that to become null. Null is also the
    // result when the page has not been opened.
    static WifiState *state(UiHarness &ui)
    {
        QQuickItem *page = ui.find(QStringLiteral("wifiWidget"));
        return page ? page->property("wifiState").value<WifiState *>() : nullptr;
    }
    // Keeps the order of the rows, so an index found in the result is also the number in the row's
    // object name: index 2 belongs to wifiAvailableRow2.
    static QStringList names(const QVariantList &rows)
    {
        QStringList out;
        for (const QVariant &row : rows)
            out.append(row.toMap().value(QStringLiteral("name")).toString());
        return out;
    }
    // Gives an empty string while the row has no item yet, so that a QTRY_COMPARE on the title can
    // wait for the row without a null check.
    static QString rowTitle(UiHarness &ui, const QString &row)
    {
        QQuickItem *item = ui.find(row);
        return item ? item->property("title").toString() : QString();
    }
    // The keys go to the window, which passes them to whatever item has the focus, so the field
    // must have it already. toLatin1 limits the text to Latin-1 characters.
    static void typeText(UiHarness &ui, const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(ui.window(), c.toLatin1());
    }
    // Waits for the password sheet, types the password and taps Connect. `reEnter` says whether
    // the sheet must be showing its message about a wrong password, as it does when NetworkManager
    // asks a second time. A caller has to check QTest::currentTestFailed() afterwards.
    void typePassword(UiHarness &ui, const QString &password, bool reEnter)
    {
        QQuickItem *field = nullptr;
        // The sheet is made over several frames, so the field may be missing at first, or there
        // but not yet visible.
        QTRY_VERIFY((field = ui.find(QStringLiteral("wifiPassField"))) && field->isVisible());
        QCOMPARE(ui.find(QStringLiteral("wifiPassIncorrect"))->isVisible(), reEnter);
        // Keys sent before the field has the focus would go elsewhere and the password would
        // arrive short.
        QTRY_VERIFY(field->hasActiveFocus());
        typeText(ui, password);
        // An empty password passes here as well: nothing is typed and the field's text is the
        // empty string.
        QTRY_COMPARE(field->property("text").toString(), password);
        ui.tap(QStringLiteral("wifiPassConnect"));
    }

    // The delegate that shows the Available row of `accessPoint`, or null.
    static QQuickItem *availableRow(UiHarness &ui, const QString &accessPoint)
    {
        // Object names follow the position in the list, so wifiAvailableRow1 is another access
        // point after a reordering. The search therefore goes through the numbers and compares
        // each row's own access point, and it ends at the first number that has no item.
        for (int i = 0; QQuickItem *row = ui.find(QStringLiteral("wifiAvailableRow%1").arg(i)); ++i) {
            if (row->property("accessPoint").toString() == accessPoint)
                return row;
        }
        return nullptr;
    }
    // Brings the Available row of `accessPoint` into view.
    static void scrollTo(UiHarness &ui, const QString &accessPoint)
    {
        // The position is taken from the model, which knows every row, because a list view makes
        // items only for rows in or near the visible part. The wait at the end gives the view time
        // to make the item. An access point missing from the model scrolls nothing, and that wait
        // fails.
        WifiState *page = state(ui);
        const QList<WifiListModel::Row> &rows = page->availableModel()->rows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).key == accessPoint)
                QMetaObject::invokeMethod(ui.find(QStringLiteral("wifiAvailableList")), "positionViewAtIndex",
                                          Q_ARG(int, i), Q_ARG(int, 1 /* ListView.Center */));
        }
        QTRY_VERIFY(availableRow(ui, accessPoint));
    }
    // A profile dictionary as another tool may have written it.
    static GroupedMap profileDict(const QByteArray &ssid, const QString &uuid)
    {
        // The id differs from the SSID on purpose of the comparison: a Saved row that reads
        // "Readable" can only have taken its name from the SSID, since the id would read "other
        // tool". The SSID is given as bytes, so it need not be valid UTF-8.
        return {{QStringLiteral("connection"), QVariantMap{{QStringLiteral("id"), QStringLiteral("other tool")},
                                                           {QStringLiteral("type"), QStringLiteral("802-11-wireless")},
                                                           {QStringLiteral("uuid"), uuid}}},
                {QStringLiteral("802-11-wireless"),
                 QVariantMap{{QStringLiteral("ssid"), ssid}, {QStringLiteral("mode"), QStringLiteral("infrastructure")}}},
                {QStringLiteral("ipv4"), QVariantMap{{QStringLiteral("method"), QStringLiteral("auto")}}},
                {QStringLiteral("ipv6"), QVariantMap{{QStringLiteral("method"), QStringLiteral("auto")}}}};
    }
    QString addRawProfile(const GroupedMap &dict)
    {
        // Sends the dictionary just as it is, so a test can store a profile with a group missing
        // or of another type.
        const QDBusMessage reply = bus.call(kService, NetworkManagerClient::SettingsPath,
                                            NetworkManagerClient::SettingsInterface, QStringLiteral("AddConnection"),
                                            {QVariant::fromValue(dict)});
        const QString path = plainDBusValue(reply.arguments().value(0)).toString();
        [&] { QTRY_VERIFY(nmClient().settingsConnections().contains(path)); }();
        return path;
    }
    // Adds up the call logs of all NetworkManager objects that the mirror knows. One total says
    // little, since the logs are not all cleared between tests; a test takes two and uses the
    // difference.
    int totalCalls()
    {
        int total = 0;
        for (const QString &path : nmClient().objectPaths()) {
            if (path.startsWith(QLatin1String("/org/freedesktop/NetworkManager")))
                total += int(plainDBusValue(mock(QStringLiteral("GetCalls"), {}, path).arguments().value(0)).toList().size());
        }
        return total;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The types must be registered before the first message that carries them, since QtDBus
        // cannot marshal a type it does not know. The list of MockMethod is a type of its own and
        // needs its own registration.
        qDBusRegisterMetaType<GroupedMap>();
        qDBusRegisterMetaType<MapList>();
        qDBusRegisterMetaType<MockMethod>();
        qDBusRegisterMetaType<QList<MockMethod>>();
        QVERIFY(bus.start());
        QVERIFY(bus.startNetworkManager());
        bool ready = false;
        // The context stands for the receiver of the callback. It lives to the end of this
        // function, and the wait for `ready` ends well before that.
        QObject context;
        nmClient().connectToDaemon(&context, [&ready] { ready = true; });
        QTRY_VERIFY(ready);
        QTRY_VERIFY(nmClient().isDaemonPresent());
        // The IPv4 configuration that activations point to.
        const MapList addresses{{{QStringLiteral("address"), QStringLiteral("192.168.1.23")}, {QStringLiteral("prefix"), 24u}}};
        // AddObject takes the path, the interface, its properties and its methods. The method list
        // is empty, but it still has to be sent with the right type, which is the reason for
        // MockMethod and its operators.
        mock(QStringLiteral("AddObject"), {kIp4, NetworkManagerClient::IP4ConfigInterface,
                                          QVariantMap{{QStringLiteral("AddressData"), QVariant::fromValue(addresses)}},
                                          QVariant::fromValue(QList<MockMethod>{})});
        // The client had loaded its objects before this one existed, so the object is announced to
        // it with the signal an ObjectManager sends: the path, then each interface with its
        // properties. The third argument is the signature of those two, "o" and "a{sa{sv}}".
        mock(QStringLiteral("EmitSignal"),
             {QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("InterfacesAdded"),
              QStringLiteral("oa{sa{sv}}"),
              QVariantList{variant(objectPath(kIp4)),
                           variant(QVariant::fromValue(GroupedMap{{NetworkManagerClient::IP4ConfigInterface,
                                                                   QVariantMap{{QStringLiteral("AddressData"),
                                                                                QVariant::fromValue(addresses)}}}}))}});
        QTRY_COMPARE(nmClient().ip4AddressData(kIp4).size(), 1);
    }

    void showsUnavailableWithoutWirelessDevice()
    {
        // This runs before any Wi-Fi device is added. The Ethernet device makes the case sharper:
        // a device is present, and the page must still report that there is no wireless one.
        mock(QStringLiteral("AddEthernetDevice"), {QStringLiteral("eth0"), QStringLiteral("eth0"), 100});
        QTRY_COMPARE(nmClient().allDevices().size(), 1);
        UiHarness ui;
        openWifi(ui);
        QVERIFY(!QTest::currentTestFailed());
        // The view fades in, so its full opacity is waited for; the screenshot below would
        // otherwise catch it half way.
        QTRY_VERIFY(ui.find(QStringLiteral("wifiUnavailable"))->opacity() == 1.0);
        QCOMPARE(state(ui)->view(), WifiState::Unavailable);
        QVERIFY(!ui.find(QStringLiteral("wifiLists"))->isVisible());
        QVERIFY(!ui.find(QStringLiteral("wifiPaired"))->isVisible());
        ui.screenshot(QStringLiteral("wifi_unavailable"));
    }

    // Rows, their order and locks; the first scan 1.5 s after opening, and none while the
    // previous scan has not completed.
    void listsAccessPointsAndPacesScans()
    {
        // Besides its own checks this test builds the device and the seven access points that the
        // later tests use. They cover the cases the list has to handle: a name used twice, an open
        // network, WEP, no name at all, and a name that is not UTF-8.
        NetworkManagerClient &nm = nmClient();
        wifi = bus.addWifiDevice(QStringLiteral("wlan0"));
        QVERIFY(!wifi.isEmpty());
        const QString wireless = NetworkManagerClient::WirelessInterface;
        // Disconnect as NetworkManager does it: the active connection goes, the device is disconnected.
        mock(QStringLiteral("AddMethod"),
             {NetworkManagerClient::DeviceInterface, QStringLiteral("Disconnect"), QString(), QString(),
              QStringLiteral("ac = self.Get('org.freedesktop.NetworkManager.Device', 'ActiveConnection')\n"
                             "if ac != '/': objects['/org/freedesktop/NetworkManager'].RemoveActiveConnection(self.path, ac)\n"
                             "self.Set('org.freedesktop.NetworkManager.Device.Wireless', 'ActiveAccessPoint', "
                             "dbus.ObjectPath('/'))")},
             wifi);
        // The strengths fall from 80 to 10, and the list puts the strongest first, so the expected
        // rows can be read off these calls: Home 80, Twin 70, then on to the second Twin with 20
        // and Bad with 10. The last argument is the security; 0 stands for none.
        home = addAccessPoint(QStringLiteral("home"), QStringLiteral("Home"), 80, 0x188);
        twin1 = addAccessPoint(QStringLiteral("twin1"), QStringLiteral("Twin"), 70, 0x188);
        open = addAccessPoint(QStringLiteral("open"), QStringLiteral("Caf\u00e9 Open"), 60, 0);
        wep = addAccessPoint(QStringLiteral("wep"), QStringLiteral("OldWep"), 50, 0);
        // The access point then has the privacy flag but no security value. The page treats it
        // like an open network: no lock in the list, and a join without a password.
        setProperty(wep, NetworkManagerClient::AccessPointInterface, QStringLiteral("Flags"), 1u); // privacy: WEP
        hidden = addAccessPoint(QStringLiteral("hidden"), QString(), 30, 0x188);
        // Same name as twin1 but far weaker. The two are separate rows, at positions 1 and 5, and
        // are not merged into one.
        twin2 = addAccessPoint(QStringLiteral("twin2"), QStringLiteral("Twin"), 20, 0x188);
        bad = addAccessPoint(QStringLiteral("bad"), QStringLiteral("Bad"), 10, 0);
        // The mock takes the name as a string when it adds an access point, so raw bytes can only
        // be set afterwards. 0xff and 0xfe never occur in UTF-8, and each is shown as one U+FFFD.
        setProperty(bad, NetworkManagerClient::AccessPointInterface, QStringLiteral("Ssid"), QByteArray("Bad\xff\xfe"));
        QTRY_COMPARE(nm.accessPoints(wifi).size(), 7);
        QTRY_COMPARE(nm.accessPointSsid(bad), QByteArray("Bad\xff\xfe"));
        // The scan checks below start from this value: LastScan stays at 1000, which means no
        // newer scan, until the test raises it to 2000.
        QTRY_VERIFY(nm.hasInterface(wifi, wireless) && nm.lastScan(wifi) == 1000);
        // A profile, so each scan-loop tick shows up as a GetSettings in its call log.
        const QString profile = addProfile(NetworkManagerSetting::unprotected(QByteArrayLiteral("Elsewhere")).ser());
        // Adding the device and its access points may have left calls in this log; the checks
        // below count RequestScan from zero.
        mock(QStringLiteral("ClearCalls"), {}, wifi);

        UiHarness ui;
        // Started before the dialog opens, so the time measured is never shorter than the page's
        // own delay.
        QElapsedTimer opened;
        opened.start();
        openWifi(ui);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(ui.find(QStringLiteral("wifiAvailableLoading"))->isVisible());
        // Checked without waiting, right after opening, so a page that asks for a scan at once
        // fails here.
        QCOMPARE(callCount(wifi, QStringLiteral("RequestScan")), 0);
        QTRY_COMPARE(callCount(wifi, QStringLiteral("RequestScan")), 1);
        // The 100 ms below the 1.5 s leave room for a timer that fires a little early.
        QVERIFY2(opened.elapsed() >= 1400, qPrintable(QString::number(opened.elapsed())));

        const QStringList expected{QStringLiteral("Home"),      QStringLiteral("Twin"),   QStringLiteral("Caf\u00e9 Open"),
                                   QStringLiteral("OldWep"),    QStringLiteral("hidden"), QStringLiteral("Twin"),
                                   QStringLiteral("Bad\ufffd\ufffd")};
        QTRY_COMPARE(names(availableNetworks(state(ui))), expected);
        // Follows the rows above: the four access points with a security value are locked. OldWep,
        // which has only the privacy flag, is not, and neither are the open one and Bad.
        const QList<bool> secured{true, true, false, false, true, true, false};
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(availableNetworks(state(ui)).at(i).toMap().value(QStringLiteral("secured")).toBool(), secured.at(i));
            const QString row = QStringLiteral("wifiAvailableRow%1").arg(i);
            QTRY_COMPARE(rowTitle(ui, row), expected.at(i));
        }
        QVERIFY(!ui.find(QStringLiteral("wifiAvailableLoading"))->isVisible());
        ui.screenshot(QStringLiteral("wifi_available"));

        // LastScan has not grown: the next ticks reload the profiles but ask for no scan.
        const int ticks = callCount(profile, QStringLiteral("GetSettings"));
        QTRY_VERIFY_WITH_TIMEOUT(callCount(profile, QStringLiteral("GetSettings")) >= ticks + 2, 8000);
        QCOMPARE(callCount(wifi, QStringLiteral("RequestScan")), 1);
        // A completed scan lets the next tick ask again.
        setProperty(wifi, wireless, QStringLiteral("LastScan"), qint64(2000));
        QTRY_COMPARE_WITH_TIMEOUT(callCount(wifi, QStringLiteral("RequestScan")), 2, 8000);

        // The Saved list shows the profile.
        ui.tap(QStringLiteral("wifiSegmentSaved"));
        QTRY_COMPARE(rowTitle(ui, QStringLiteral("wifiSavedRow0")), QStringLiteral("Elsewhere"));
        // The fade is on the item around the list and not on the list, so it is the parent's
        // opacity that counts.
        QTRY_VERIFY(ui.find(QStringLiteral("wifiSavedList"))->parentItem()->opacity() == 1.0);
        ui.screenshot(QStringLiteral("wifi_saved"));

        // Closing the dialog ends the page and its timers.
        QPointer<WifiState> page = state(ui);
        // Shows that the timers run before the dialog closes; otherwise the wait below could not
        // say that closing ended them.
        QVERIFY(page->polling());
        SettingsHost::closeByOutsideTap(ui);
        QTRY_VERIFY(page.isNull());
    }

    // Opened while connected: the details; "Disconnect" ends once the device has no active connection.
    void showsPairedNetworkAndDisconnects()
    {
        // The profile is activated before the dialog opens, so the page has to find a connection
        // that already exists, and not follow one that it made itself.
        resetNetwork();

        const QString profile = addProfile(NetworkManagerSetting(QByteArrayLiteral("Home"), QStringLiteral("pw")).ser());
        activate(profile, home);

        UiHarness ui;
        openWifi(ui);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_COMPARE(state(ui)->view(), WifiState::Paired);
        QTRY_VERIFY(ui.find(QStringLiteral("wifiPaired"))->opacity() == 1.0);
        QCOMPARE(ui.find(QStringLiteral("wifiPairedName"))->property("text").toString(), QStringLiteral("Home"));
        // Each value comes from a different place: 80 is the strength of `home`, wpa-psk is the
        // key management of the profile, and the address is the one in kIp4. A row left empty thus
        // points to the source that was not read.
        const QList<std::pair<QString, QString>> rows{{QStringLiteral("Signals"), QStringLiteral("80")},
                                                      {QStringLiteral("Security"), QStringLiteral("wpa-psk")},
                                                      {QStringLiteral("Ip"), QStringLiteral("192.168.1.23")}};
        for (int i = 0; i < rows.size(); ++i) {
            QQuickItem *row = ui.find(QStringLiteral("statusRow%1").arg(i));
            QVERIFY(row);
            QCOMPARE(row->property("title").toString(), rows.at(i).first);
            QCOMPARE(row->property("trailingText").toString(), rows.at(i).second);
        }
        ui.screenshot(QStringLiteral("wifi_paired"));

        ui.tap(QStringLiteral("wifiDisconnect"));
        // Not waited for: the page must lock itself on the tap, before NetworkManager has
        // answered.
        QVERIFY(state(ui)->disconnecting());
        // The Disconnect that the first list test added to the mock removes the active connection.
        // The page goes back to the lists because that connection is gone, which is what the next
        // wait is for.
        QTRY_COMPARE(callCount(wifi, QStringLiteral("Disconnect")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(state(ui)->view(), WifiState::Lists, 5000);
        QVERIFY(!state(ui)->disconnecting());
        QCOMPARE(state(ui)->pairedName(), QString());
        // The profile stays saved.
        QVERIFY(nmClient().settingsConnections().contains(profile));
    }

    // Forget from the Saved list removes the row tapped at once and deletes its profile; from the
    // paired view it returns to the lists.
    void forgetsFromBothViews()
    {
        resetNetwork();
        // Two profiles with the same SSID make rows that look alike. Only the key, the profile's
        // object path, tells them apart, so the checks by key below show whether the right one
        // went.
        const QString first = addProfile(NetworkManagerSetting(QByteArrayLiteral("Home"), QStringLiteral("a")).ser());
        const QString second = addProfile(NetworkManagerSetting(QByteArrayLiteral("Home"), QStringLiteral("b")).ser());

        UiHarness ui;
        openWifi(ui);
        QVERIFY(!QTest::currentTestFailed());
        WifiState *page = state(ui);
        page->setMenuIndex(1);
        QTRY_COMPARE(savedNetworks(page), (QStringList{QStringLiteral("Home"), QStringLiteral("Home")}));

        // Dismissed by a tap outside: nothing is deleted, the list takes taps again.
        ui.tap(QStringLiteral("wifiSavedRow0"));
        // The page is busy with the question from the tap on, before the dialog appears; a second
        // row cannot be chosen in between.
        QVERIFY(page->forgetting());
        QTRY_VERIFY(SettingsHost::findObject(ui, QStringLiteral("wifiForgetDialog")));
        QCOMPARE(ui.find(QStringLiteral("alertDialogTitle"))->property("text").toString(), QStringLiteral("Remove Home"));
        QCOMPARE(ui.find(QStringLiteral("alertDialogMessage"))->property("text").toString(),
                 QStringLiteral("Are you sure you want to forget Home"));
        // The tap outside must wait until the dialog is fully open, since a popup that is still
        // entering might not take it as a dismissal.
        QTRY_VERIFY(SettingsHost::findObject(ui, QStringLiteral("wifiForgetDialog"))->property("opened").toBool());
        UiHarness::tapAt(ui.window(), QPointF(640, 780));
        QTRY_VERIFY(!page->forgetting());
        // Both profiles are still there, so dismissing the dialog sent no Delete.
        QCOMPARE(nmClient().settingsConnections().size(), 2);

        ui.tap(QStringLiteral("wifiSavedRow1"));
        QTRY_VERIFY(ui.find(QStringLiteral("wifiForgetConfirm")) && SettingsHost::findObject(ui, QStringLiteral("wifiForgetDialog"))->property("opened").toBool());
        ui.tap(QStringLiteral("wifiForgetConfirm"));
        QTRY_VERIFY(!page->forgetting());
        // The other profile of the name keeps its row.
        QCOMPARE(savedNetworks(page), QStringList{QStringLiteral("Home")});
        QTRY_COMPARE(nmClient().settingsConnections(), QStringList{first});
        // The key and not the name is compared, because both profiles are called "Home".
        QCOMPARE(page->savedModel()->rows().first().key, first);
        Q_UNUSED(second);

        // From the paired view.
        activate(first, home);
        // The page was open on the lists when the profile was activated, so it changes to the
        // connected view by itself here.
        QTRY_COMPARE(page->view(), WifiState::Paired);
        QTRY_VERIFY(ui.find(QStringLiteral("wifiPaired"))->opacity() == 1.0);
        ui.tap(QStringLiteral("wifiForgetButton"));
        QTRY_VERIFY(SettingsHost::findObject(ui, QStringLiteral("wifiForgetDialog")) && SettingsHost::findObject(ui, QStringLiteral("wifiForgetDialog"))->property("opened").toBool());
        // While the question is open the connected view offers no second action, and the loader
        // marks the one that is being asked about.
        QVERIFY(!ui.find(QStringLiteral("wifiDisconnect"))->isEnabled());
        QVERIFY(ui.find(QStringLiteral("wifiForgetLoader"))->isVisible());
        ui.tap(QStringLiteral("wifiForgetConfirm"));
        // No wait here either: the view returns to the lists on the confirmation, and the
        // profile's deletion is seen afterwards.
        QCOMPARE(page->view(), WifiState::Lists);
        QTRY_VERIFY(nmClient().settingsConnections().isEmpty());
    }

    // Forget deletes the profile of the row tapped, or of the connection the connected view
    // shows, not whichever profile of that name was read last; the other profile's row stays.
    void forgetDeletesTheProfileTapped_data()
    {
        QTest::addColumn<int>("row"); // the Saved row tapped; -1: the connected view, on the first
        QTest::newRow("first of two rows") << 0;
        QTest::newRow("second of two rows") << 1;
        QTest::newRow("connected view") << -1;
    }
    void forgetDeletesTheProfileTapped()
    {
        QFETCH(int, row);
        resetNetwork();
        // The same name twice, with `second` stored last. Code that looked the profile up by name
        // would end at one and the same profile for both rows, and one of the data rows would
        // fail.
        const QString first = addProfile(NetworkManagerSetting(QByteArrayLiteral("Home"), QStringLiteral("password1")).ser());
        const QString second = addProfile(NetworkManagerSetting(QByteArrayLiteral("Home"), QStringLiteral("password2")).ser());
        if (row < 0)
            activate(first, home);

        UiHarness ui;
        openWifi(ui);
        QVERIFY(!QTest::currentTestFailed());
        WifiState *page = state(ui);
        // Forgetting is tested against a complete list; with only one profile read, the wrong one
        // could not be chosen.
        QTRY_COMPARE(page->savedModel()->count(), 2);
        QString tapped;
        if (row < 0) {
            QTRY_COMPARE(page->view(), WifiState::Paired);
            QTRY_VERIFY(ui.find(QStringLiteral("wifiPaired"))->opacity() == 1.0);
            ui.tap(QStringLiteral("wifiForgetButton"));
            tapped = first;
        } else {
            page->setMenuIndex(1);
            const QString name = QStringLiteral("wifiSavedRow%1").arg(row);
            QTRY_VERIFY(ui.find(name));
            // Which profile stands in which row is read from the row itself, before the tap, so
            // the test does not depend on the order in which the profiles are listed.
            tapped = ui.find(name)->property("profile").toString();
            ui.tap(name);
        }
        QTRY_VERIFY(ui.find(QStringLiteral("wifiForgetConfirm"))
                    && SettingsHost::findObject(ui, QStringLiteral("wifiForgetDialog"))->property("opened").toBool());
        QCOMPARE(ui.find(QStringLiteral("alertDialogTitle"))->property("text").toString(), QStringLiteral("Remove Home"));
        if (row >= 0) {
            // The loader marks the row tapped, not its namesake.
            const WifiListModel *saved = page->savedModel();
            for (int i = 0; i < saved->count(); ++i) {
                const QModelIndex index = saved->index(i);
                // Holds both ways: the tapped row is busy, and its namesake is not.
                QCOMPARE(saved->data(index, WifiListModel::BusyRole).toBool(),
                         saved->data(index, WifiListModel::KeyRole).toString() == tapped);
            }
        }
        ui.tap(QStringLiteral("wifiForgetConfirm"));
        QTRY_VERIFY(!page->forgetting());
        QCOMPARE(page->view(), WifiState::Lists);

        // If `first` was tapped, `second` must be the one left, and the other way round. For the
        // connected view `tapped` is `first`, the profile that was activated.
        const QString kept = tapped == first ? second : first;
        QTRY_COMPARE(nmClient().settingsConnections(), QStringList{kept});
        // The other profile of the name keeps its row throughout.
        QCOMPARE(page->savedModel()->count(), 1);
        QCOMPARE(page->savedModel()->rows().first().key, kept);
    }

    // A reload of the Saved list that is under way when Forget is confirmed answers after the
    // Delete went out, with the profile still in it (the mock answers one connection's calls in
    // order: that reload's GetSettings before the Delete). Neither it, nor a reload started
    // before the mirror has seen the profile go, may bring back the row or the profile a tap
    // on the network would activate.
    void forgetOutlivesReloadsInFlight()
    {
        resetNetwork();
        const QString profile = addProfile(NetworkManagerSetting(QByteArrayLiteral("Home"), QStringLiteral("password1")).ser());
        const QString other = addProfile(NetworkManagerSetting::unprotected(QByteArrayLiteral("Elsewhere")).ser());

        UiHarness ui;
        openWifi(ui);
        QVERIFY(!QTest::currentTestFailed());
        WifiState *page = state(ui);
        page->setMenuIndex(1);
        QTRY_COMPARE(savedNetworks(page), (QStringList{QStringLiteral("Home"), QStringLiteral("Elsewhere")}));
        // The access point is needed at the end, when a tap on its row looks for a profile. After
        // stop() the list is no longer refreshed, so it must be there now.
        QTRY_VERIFY(page->availableModel()->find(home));
        // From here on only the reloads this test starts run.
        page->stop();

        ui.tap(QStringLiteral("wifiSavedRow0"));
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = SettingsHost::findObject(ui, QStringLiteral("wifiForgetDialog")))
                    && dialog->property("opened").toBool());
        StdoutCapture out;
        // The order of these calls is the test. The first reload asks for the settings of both
        // profiles, the confirmation then sends the Delete, and the second reload begins while the
        // mirror still lists the profile. Nothing between them lets an event through, so no reply
        // can arrive early and change the situation.
        page->loadSavedNetworks();
        page->confirmForget();
        page->loadSavedNetworks();
        QMetaObject::invokeMethod(dialog, "close");
        QVERIFY(!page->forgetting());
        // The row is gone at once, although the replies of both reloads are still to come.
        QCOMPARE(savedNetworks(page), QStringList{QStringLiteral("Elsewhere")});

        // Answered after both reloads: once it is in, so are they.
        QObject context;
        bool answered = false;
        // Sent last on the same connection, and the mock answers in order, so this reply cannot
        // come before those of the two reloads. It replaces a wait of some fixed length.
        nmClient().getSettings(other, &context, [&answered](const Reply<QVariantMap> &) { answered = true; });
        QTRY_VERIFY(answered);
        QVERIFY(!nmClient().settingsConnections().contains(profile));
        QCOMPARE(savedNetworks(page), QStringList{QStringLiteral("Elsewhere")});
        // The second reload asks for a profile that has been deleted by then. That is expected
        // here, so no line naming the profile may be printed.
        QCOMPARE(out.lines().filter(profile), QStringList());

        // A tap on the network finds no profile: it asks for a password.
        QSignalSpy asked(page, &WifiState::passwordRequested);
        page->selectAvailable(home);
        QCOMPARE(asked.size(), 1);
        QTRY_VERIFY(SettingsHost::findObject(ui, QStringLiteral("wifiPassSheet")));
        ui.tap(QStringLiteral("wifiPassClose"));
        QTRY_VERIFY(!page->connecting());
        QCOMPARE(callCount(NetworkManagerClient::ManagerPath, QStringLiteral("ActivateConnection")), 0);
    }

    // The password sheet is made over a few frames. A request that comes meanwhile replaces it,
    // the state's "done" drops it, and a page that goes takes it along; nothing is printed.
    void sheetInTheMakingFollowsTheState_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("asked again") << QStringLiteral("again");
        QTest::newRow("done") << QStringLiteral("done");
        QTest::newRow("page closed") << QStringLiteral("closed");
    }
    void sheetInTheMakingFollowsTheState()
    {
        QFETCH(QString, then);
        // QML errors are printed as warnings that begin with the file's qrc: address. Any such
        // warning, for instance from a sheet whose page has gone, fails the row.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:")));
        resetNetwork();
        UiHarness ui;
        openWifi(ui);
        QVERIFY(!QTest::currentTestFailed());
        WifiState *page = state(ui);
        QQuickItem *widget = ui.find(QStringLiteral("wifiWidget"));
        // As in the shell, whose window incubates between its frames; without a controller the
        // engine would make the sheet at once.
        if (!ui.engine().incubationController())
            ui.engine().setIncubationController(ui.window()->incubationController());
        // Every sheet, however far it got, where the page made it.
        auto sheets = [&ui] { return ui.window()->contentItem()->findChildren<QObject *>(QStringLiteral("wifiPassSheet")); };
        // Counts only the sheets that are open. Together with sheets(), which also finds those
        // that are not, it tells a sheet that was dropped from one that merely stays hidden.
        auto opened = [&sheets] {
            int n = 0;
            for (QObject *o : sheets())
                n += o->property("opened").toBool() ? 1 : 0;
            return n;
        };

        // The arguments are the network's name and whether the password is being asked for again.
        // The sheet asked for here says "First" and shows no message about a wrong password, so it
        // can be told from the second one.
        QMetaObject::invokeMethod(widget, "openPasswordSheet", Q_ARG(QVariant, QStringLiteral("First")), Q_ARG(QVariant, false));
        // A condition of the test as much as a check: if the sheet were made at once, there would
        // be no sheet in the making and the three cases below would show nothing.
        QCOMPARE(opened(), 0); // still being made
        if (then == QLatin1String("again")) {
            QMetaObject::invokeMethod(widget, "openPasswordSheet", Q_ARG(QVariant, QStringLiteral("Second")), Q_ARG(QVariant, true));
            QTRY_COMPARE(opened(), 1);
            // Gives the first sheet, had it not been replaced, time to be finished and appear.
            // Without the pause the count of one could be taken too early.
            QTest::qWait(300);
            QCOMPARE(sheets().size(), 1);
            // Both the name and the message must be those of the second request, so it is not
            // enough that one of the two sheets survives.
            QCOMPARE(ui.find(QStringLiteral("wifiPassSsid"))->property("text").toString(), QStringLiteral("Second"));
            QVERIFY(ui.find(QStringLiteral("wifiPassIncorrect"))->isVisible());
        } else if (then == QLatin1String("done")) {
            QMetaObject::invokeMethod(page, "passwordSheetDone");
            // Half a second in which a sheet that was not dropped would open. A check made at once
            // would pass in either case.
            QTest::qWait(500);
            QCOMPARE(opened(), 0);
            QTRY_COMPARE(sheets().size(), 0);
        } else {
            // At once, in the same turn: a tap would meet the sheet if it came first.
            QMetaObject::invokeMethod(SettingsHost::findObject(ui, QStringLiteral("settingsPopup")), "close");
            QTRY_VERIFY(!ui.find(QStringLiteral("wifiWidget")));
            // The page has gone, but the making of the sheet could still finish; the pause lets
            // that show, either as a leftover sheet or as a QML warning.
            QTest::qWait(500);
            QCOMPARE(sheets().size(), 0);
        }
    }

    // An open network and a WEP-only one are joined with open profiles; the page shows the
    // network once NetworkManager has activated it.
    void joinsOpenNetworks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("accessPoint");
        QTest::newRow("open") << QStringLiteral("Caf\u00e9 Open") << QStringLiteral("open");
        QTest::newRow("WEP only") << QStringLiteral("OldWep") << QStringLiteral("wep");
    }
    void joinsOpenNetworks()
    {
        QFETCH(QString, name);
        QFETCH(QString, accessPoint);
        // The mock puts an access point under this prefix with the name it was added by, so "wep"
        // gives the path that is also stored in the member `wep`.
        const QString ap = QStringLiteral("/org/freedesktop/NetworkManager/AccessPoint/") + accessPoint;
        resetNetwork();
        UiHarness ui;
        openWifi(ui);
        QVERIFY(!QTest::currentTestFailed());
        WifiState *page = state(ui);
        QTRY_VERIFY(!availableNetworks(page).isEmpty());
        // The position in the list is also the number of the row's item: OldWep, the fourth name,
        // is tapped as wifiAvailableRow3.
        const int index = names(availableNetworks(page)).indexOf(name);
        QTRY_VERIFY(ui.find(QStringLiteral("wifiAvailableRow%1").arg(index)));
        ui.tap(QStringLiteral("wifiAvailableRow%1").arg(index));
        // Checked straight after the tap: the page locks the list first and talks to
        // NetworkManager afterwards.
        QCOMPARE(page->connectingSsid(), name);
        QVERIFY(!SettingsHost::findObject(ui, QStringLiteral("wifiPassSheet")));

        QTRY_COMPARE(callCount(NetworkManagerClient::ManagerPath, QStringLiteral("ActivateConnection")), 1);
        const QList<Call> added = calls(NetworkManagerClient::SettingsPath, QStringLiteral("AddConnection"));
        // resetNetwork emptied this log and the test adds no profile of its own, so the one call
        // is the page's.
        QCOMPARE(added.size(), 1);
        const QVariantMap settings = added.first().args.value(0).toMap();
        // A QMap returns its keys sorted, so the order is fixed. What counts is the group that is
        // absent: without "802-11-wireless-security" the profile is an open one, for the WEP
        // network too.
        QCOMPARE(settings.keys(), (QStringList{"802-11-wireless", "connection", "ipv4", "ipv6"}));
        QCOMPARE(settings.value("802-11-wireless").toMap().value("ssid").toByteArray(), name.toUtf8());
        const QVariantList activation = calls(NetworkManagerClient::ManagerPath, QStringLiteral("ActivateConnection")).first().args;
        // ActivateConnection takes the profile, the device and the access point in this order.
        // Naming the access point ties the join to the row tapped.
        QCOMPARE(activation.value(1).toString(), wifi);
        QCOMPARE(activation.value(2).toString(), ap);
        // Activated, but the page waits for an address; the list stays locked meanwhile.
        QTRY_COMPARE(nmClient().deviceState(wifi), NetworkManagerClient::DeviceStateActivated);
        QVERIFY(page->connecting());
        // The mock activates but gives no address, so the test supplies one, and only then may the
        // connected view appear.
        giveAddress(nmClient().deviceActiveConnection(wifi), ap);
        QTRY_COMPARE(page->view(), WifiState::Paired);
        QCOMPARE(page->pairedName(), name);
        QVERIFY(!page->connecting());
        // Row 1 is Security, between Signals and Ip. A row is a nested pair: its outer "second"
        // holds another pair, whose own "second" is the text shown on the right.
        QCOMPARE(page->pairedRows().at(1).toMap().value("second").toMap().value("second").toString(), QStringLiteral("None"));
    }

    // A typed password reaches AddConnection and nothing else; NEED_AUTH asks again and adds a
    // second profile.
    void joinsSecuredNetworkAndReEntersPassword()
    {
        resetNetwork();
        const QString password = QStringLiteral("s3cretPass");
        const QString retyped = QStringLiteral("r3typedPass");
        // Starts before the window is made and lives beyond the inner block, so lines printed
        // while the page is set up or torn down are searched for the passwords as well.
        StdoutCapture out;
        {
            UiHarness ui;
            openWifi(ui);
            QVERIFY(!QTest::currentTestFailed());
            WifiState *page = state(ui);
            QTRY_COMPARE(rowTitle(ui, QStringLiteral("wifiAvailableRow0")), QStringLiteral("Home"));

            // Closing the sheet from the list unlocks the list.
            ui.tap(QStringLiteral("wifiAvailableRow0"));
            QTRY_VERIFY(SettingsHost::findObject(ui, QStringLiteral("wifiPassSheet")) && SettingsHost::findObject(ui, QStringLiteral("wifiPassSheet"))->property("opened").toBool());
            QCOMPARE(ui.find(QStringLiteral("wifiPassSsid"))->property("text").toString(), QStringLiteral("Home"));
            // The list is locked as soon as the sheet is asked for, not only after Connect, so
            // closing the sheet has to unlock it.
            QVERIFY(page->connecting());
            ui.tap(QStringLiteral("wifiPassClose"));
            QTRY_VERIFY(!page->connecting());

            ui.tap(QStringLiteral("wifiAvailableRow0"));
            QTRY_VERIFY(SettingsHost::findObject(ui, QStringLiteral("wifiPassSheet")) && SettingsHost::findObject(ui, QStringLiteral("wifiPassSheet"))->property("opened").toBool());
            QQuickItem *field = ui.find(QStringLiteral("wifiPassField"));
            QCOMPARE(field->property("echoMode").toInt(), 2); // TextInput.Password
            ui.tap(QStringLiteral("wifiPassEye"));
            // 0 is TextInput.Normal, the password in plain sight; the second tap on the eye hides
            // it again.
            QCOMPARE(field->property("echoMode").toInt(), 0);
            ui.tap(QStringLiteral("wifiPassEye"));
            QCOMPARE(field->property("echoMode").toInt(), 2);
            typeText(ui, password);
            QTRY_COMPARE(field->property("text").toString(), password);
            // The keyboard takes no height until it is shown. It comes from the input method that
            // main() chooses.
            QTRY_VERIFY(ui.find(QStringLiteral("wifiPassKeyboard"))->height() > 0);
            // US English whatever the environment's locale (C here).
            QObject *keyboard = ui.find(QStringLiteral("wifiPassKeyboard"))->property("keyboard").value<QObject *>();
            QVERIFY(keyboard);
            QTRY_COMPARE(keyboard->property("locale").toString(), QStringLiteral("en_US"));
            ui.screenshot(QStringLiteral("wifi_password"));
            ui.tap(QStringLiteral("wifiPassConnect"));
            QTRY_VERIFY(!SettingsHost::findObject(ui, QStringLiteral("wifiPassSheet")));

            QTRY_COMPARE(callCount(NetworkManagerClient::ManagerPath, QStringLiteral("ActivateConnection")), 1);
            const QVariantMap settings =
                calls(NetworkManagerClient::SettingsPath, QStringLiteral("AddConnection")).first().args.value(0).toMap();
            QCOMPARE(settings.keys(), (QStringList{"802-11-wireless", "802-11-wireless-security", "connection", "ipv4", "ipv6"}));
            const QVariantMap security = settings.value("802-11-wireless-security").toMap();
            QCOMPARE(security.value("key-mgmt").toString(), QStringLiteral("wpa-psk"));
            QCOMPARE(security.value("auth-alg").toString(), QStringLiteral("open"));
            // The password stands in the profile just as it was typed, neither hashed nor padded.
            QCOMPARE(security.value("psk").toString(), password);
            QCOMPARE(settings.value("connection").toMap().value("id").toString(), QStringLiteral("Home"));
            QCOMPARE(settings.value("802-11-wireless").toMap().value("ssid").toByteArray(), QByteArray("Home"));
            // 36 characters are 32 hexadecimal digits and four hyphens. With the braces that Qt
            // adds by default it would be 38.
            QCOMPARE(settings.value("connection").toMap().value("uuid").toString().size(), 36);

            // NetworkManager refuses the key: NEED_AUTH with an access point asks again.
            QTRY_COMPARE(nmClient().deviceState(wifi), NetworkManagerClient::DeviceStateActivated);
            // The access point is set before the state, because the page tells two cases apart by
            // it when NEED_AUTH comes: with an access point it asks for the password again,
            // without one it gives up the join.
            setActiveAccessPoint(home);
            setDeviceState(60);
            typePassword(ui, retyped, true);
            QVERIFY(!QTest::currentTestFailed());
            QTRY_VERIFY(!SettingsHost::findObject(ui, QStringLiteral("wifiPassSheet")));
            QTRY_COMPARE(callCount(NetworkManagerClient::SettingsPath, QStringLiteral("AddConnection")), 2);
            // The new password goes into a profile of its own and the first profile stays, so the
            // Saved list then shows the name twice.
            QTRY_COMPARE(nmClient().settingsConnections().size(), 2);
            page->setMenuIndex(1);
            QTRY_COMPARE(savedNetworks(page), (QStringList{QStringLiteral("Home"), QStringLiteral("Home")}));

            // NEED_AUTH without an access point unlocks the join still under way.
            QVERIFY(page->connecting());
            // The second join must have reached its activated state before the test changes it;
            // otherwise the mock's own change could come later and overwrite the 60.
            QTRY_COMPARE(nmClient().deviceState(wifi), NetworkManagerClient::DeviceStateActivated);
            // Cleared before the state changes. The other way round the page would for a moment
            // see NEED_AUTH with an access point and open the sheet a third time.
            setActiveAccessPoint(QString());
            setDeviceState(60);
            QTRY_VERIFY(!page->connecting());
        }
        const QString printed = out.text();
        QVERIFY(!printed.contains(password));
        QVERIFY(!printed.contains(retyped));
    }

    // A refused AddConnection shows NetworkManager's text and unlocks the list; so does a
    // failed activation.
    void showsFailedJoins()
    {
        resetNetwork();
        const QString settingsPath = NetworkManagerClient::SettingsPath;
        // Replaces the mock's AddConnection with one that raises an error. The replacement stays
        // in the mock for later tests, so it has to be put back once the refusal has been checked.
        mock(QStringLiteral("AddMethod"),
             {NetworkManagerClient::SettingsInterface, QStringLiteral("AddConnection"), QStringLiteral("a{sa{sv}}"),
              QStringLiteral("o"),
              QStringLiteral("raise dbus.exceptions.DBusException('802-11-wireless-security.psk: property is invalid', "
                             "name='org.freedesktop.NetworkManager.Settings.Connection.InvalidProperty')")},
             settingsPath);
        UiHarness ui;
        openWifi(ui);
        QVERIFY(!QTest::currentTestFailed());
        WifiState *page = state(ui);
        QTRY_COMPARE(rowTitle(ui, QStringLiteral("wifiAvailableRow0")), QStringLiteral("Home"));
        ui.tap(QStringLiteral("wifiAvailableRow0"));
        typePassword(ui, QString(), false); // an empty key goes out as it is
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY(SettingsHost::findObject(ui, QStringLiteral("messageBarHost"))->property("shown").toBool());
        // Only part of the text is compared, so the bar may add an error name or other words
        // around NetworkManager's own message.
        QVERIFY(ui.find(QStringLiteral("messageBarText"))->property("text").toString().contains(
            QStringLiteral("802-11-wireless-security.psk: property is invalid")));
        QTRY_VERIFY(!page->connecting());
        // A refused profile has no path, so there is nothing to activate and the join ends here.
        QCOMPARE(callCount(NetworkManagerClient::ManagerPath, QStringLiteral("ActivateConnection")), 0);
        // Puts a working AddConnection back; the second half of this test needs it, because there
        // the profile must be stored before its activation can fail.
        mock(QStringLiteral("AddMethod"),
             {NetworkManagerClient::SettingsInterface, QStringLiteral("AddConnection"), QStringLiteral("a{sa{sv}}"),
              QStringLiteral("o"), QStringLiteral("ret = self.SettingsAddConnection(args[0])")},
             settingsPath);

        // An activation that NetworkManager refuses.
        mock(QStringLiteral("AddMethod"),
             {NetworkManagerClient::ManagerInterface, QStringLiteral("ActivateConnection"), QStringLiteral("ooo"),
              QStringLiteral("o"),
              QStringLiteral("raise dbus.exceptions.DBusException('No suitable device found', "
                             "name='org.freedesktop.NetworkManager.UnknownConnection')")},
             NetworkManagerClient::ManagerPath);
        // An open network is used so that no sheet comes in between: one tap leads through
        // AddConnection to the refused activation.
        const int openRow = names(availableNetworks(page)).indexOf(QStringLiteral("Caf\u00e9 Open"));
        ui.tap(QStringLiteral("wifiAvailableRow%1").arg(openRow));
        QVERIFY(page->connecting());
        QTRY_VERIFY(ui.find(QStringLiteral("messageBarText"))->property("text").toString().contains(
            QStringLiteral("No suitable device found")));
        QTRY_VERIFY(!page->connecting());
        // The working ActivateConnection again, for the tests that follow.
        mock(QStringLiteral("AddMethod"),
             {NetworkManagerClient::ManagerInterface, QStringLiteral("ActivateConnection"), QStringLiteral("ooo"),
              QStringLiteral("o"), QStringLiteral("ret = self.activate_connection(self, args[0], args[1], args[2])")},
             NetworkManagerClient::ManagerPath);
    }

    // After the dialog has closed no sheet opens, however NetworkManager changes.
    void closedPageStaysClosed()
    {
        resetNetwork();
        UiHarness ui;
        openWifi(ui);
        QVERIFY(!QTest::currentTestFailed());
        QPointer<WifiState> page = state(ui);
        SettingsHost::closeByOutsideTap(ui);
        // Waits until the state itself is destroyed and not merely hidden, so nothing is left that
        // could react to the changes below.
        QTRY_VERIFY(page.isNull());
        // The same two changes, in the same order, that make an open page ask for the password
        // again. Both helpers wait for the mirror, so the client has passed them on by the time
        // the sheet is looked for.
        setActiveAccessPoint(home);
        setDeviceState(60);
        QVERIFY(!SettingsHost::findObject(ui, QStringLiteral("wifiPassSheet")));
    }

    // Saved profiles written by other tools: an unreadable one (no "ipv6") is skipped with one
    // printed line however often the list reloads; a bus error skips only its profile; a
    // non-UTF-8 SSID is listed; an Ethernet profile gives no row.
    void savedListSkipsOnlyUnreadableProfiles()
    {
        resetNetwork();
        // Five profiles follow, and only two of them may give a row. Each of the others fails in
        // its own way: a group is missing, the read ends in an error, or the type is not Wi-Fi.
        GroupedMap noIpv6 = profileDict("No IPv6", QStringLiteral("0d9c3c36-3b8f-4a8a-9f5e-5f4a8d4b1001"));
        noIpv6.remove(QStringLiteral("ipv6"));
        const QString unreadable = addRawProfile(noIpv6);
        const QString readable = addRawProfile(profileDict("Readable", QStringLiteral("0d9c3c36-3b8f-4a8a-9f5e-5f4a8d4b1002")));
        // 0xfc is "ü" in Latin-1 but no valid UTF-8, so the row shows U+FFFD in its place. The
        // profile is still readable and must not be skipped.
        const QString latin1 = addRawProfile(profileDict("B\xfcro-Gast", QStringLiteral("0d9c3c36-3b8f-4a8a-9f5e-5f4a8d4b1003")));
        const QString failing = addRawProfile(profileDict("Failing", QStringLiteral("0d9c3c36-3b8f-4a8a-9f5e-5f4a8d4b1004")));
        addRawProfile({{QStringLiteral("connection"), QVariantMap{{QStringLiteral("id"), QStringLiteral("Wired")},
                                                                  {QStringLiteral("type"), QStringLiteral("802-3-ethernet")},
                                                                  {QStringLiteral("uuid"), QStringLiteral("0d9c3c36-3b8f-4a8a-9f5e-5f4a8d4b1005")}}}});
        // Added to this one object, so the other profiles answer as before. The profile exists and
        // is listed; only reading it fails.
        mock(QStringLiteral("AddMethod"),
             {NetworkManagerClient::ConnectionInterface, QStringLiteral("GetSettings"), QString(), QStringLiteral("a{sa{sv}}"),
              QStringLiteral("raise dbus.exceptions.DBusException('gone', name='org.freedesktop.NetworkManager.Settings.Connection.Failed')")},
             failing);

        // Starts before the page opens, because the lines are printed during the first load.
        StdoutCapture out;
        UiHarness ui;
        openWifi(ui);
        QVERIFY(!QTest::currentTestFailed());
        WifiState *page = state(ui);
        page->setMenuIndex(1);
        QTRY_COMPARE(savedNetworks(page), (QStringList{QStringLiteral("Readable"), QStringLiteral("B\ufffdro-Gast")}));
        QTRY_COMPARE(rowTitle(ui, QStringLiteral("wifiSavedRow1")), QStringLiteral("B\ufffdro-Gast"));
        QVERIFY(!ui.find(QStringLiteral("wifiNoSaved"))->isVisible());
        // Three more reloads print nothing more.
        const int reads = callCount(readable, QStringLiteral("GetSettings"));
        // The readable profile is read once in each reload, so three more reads stand for three
        // more reloads in which the two bad profiles were met again.
        QTRY_VERIFY_WITH_TIMEOUT(callCount(readable, QStringLiteral("GetSettings")) >= reads + 3, 10000);
        const QStringList lines = out.lines();
        QCOMPARE(lines.filter(unreadable).size(), 1);
        // The line has to name the missing group, so that someone reading the log knows what is
        // wrong with the profile.
        QVERIFY2(lines.filter(unreadable).first().contains(QStringLiteral("\"ipv6\"")), qPrintable(lines.join('\n')));
        // The bus error, too, is printed once and not again with each reload.
        QCOMPARE(lines.filter(failing).size(), 1);
        QCOMPARE(lines.filter(readable).size(), 0);
        QCOMPARE(lines.filter(latin1).size(), 0);
    }

    // A tap while the saved profiles reload still finds the saved profile: the map in use is
    // replaced only when the reload has finished.
    void tapDuringReloadUsesTheSavedProfile()
    {
        resetNetwork();
        const QString profile = addProfile(NetworkManagerSetting(QByteArrayLiteral("Home"), QStringLiteral("password1")).ser());
        UiHarness ui;
        openWifi(ui);
        QVERIFY(!QTest::currentTestFailed());
        WifiState *page = state(ui);
        // The first load must be complete, since the test is about the profiles from it being used
        // while the next one runs.
        QTRY_COMPARE(savedNetworks(page), QStringList{QStringLiteral("Home")});
        QTRY_VERIFY(availableRow(ui, home));
        // A reload is under way (its replies cannot have come yet) when the tap lands.
        const int added = callCount(NetworkManagerClient::SettingsPath, QStringLiteral("AddConnection"));
        // The two calls follow each other without a return to the event loop, so the tap meets the
        // reload before its first reply.
        page->loadSavedNetworks();
        page->selectAvailable(home);
        QVERIFY(page->connecting());
        QTRY_COMPARE(callCount(NetworkManagerClient::ManagerPath, QStringLiteral("ActivateConnection")), 1);
        // The profile's path is the first argument of ActivateConnection. If the reload had
        // emptied the map at its start, the tap would have found nothing and opened the password
        // sheet.
        QCOMPARE(calls(NetworkManagerClient::ManagerPath, QStringLiteral("ActivateConnection")).first().args.value(0).toString(),
                 profile);
        QCOMPARE(callCount(NetworkManagerClient::SettingsPath, QStringLiteral("AddConnection")), added);
        QVERIFY(!SettingsHost::findObject(ui, QStringLiteral("wifiPassSheet")));
    }

    // New scans that change strengths update rows in place: no reset, no row recreated, the
    // scroll position kept; a reordering moves the row's own delegate.
    void rowsHoldStillWhenStrengthsChange()
    {
        resetNetwork();
        UiHarness ui;
        openWifi(ui);
        QVERIFY(!QTest::currentTestFailed());
        WifiState *page = state(ui);
        WifiListModel *model = page->availableModel();
        QTRY_VERIFY(model->count() >= 7);
        QQuickItem *list = ui.find(QStringLiteral("wifiAvailableList"));
        QTRY_VERIFY(list->isVisible());
        // The spies watch the whole test. Rows that were removed and inserted again would look the
        // same on screen, but the view would make new items for them and could lose its scroll
        // position.
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

        // Scrolled down as far as the list goes.
        const qreal bottom = list->property("contentHeight").toReal() - list->height();
        QVERIFY(bottom > 0);
        list->setProperty("contentY", bottom);
        const qreal contentY = list->property("contentY").toReal();
        QTRY_VERIFY(availableRow(ui, twin2));
        // Becomes null if the view destroys the item, which shows a row that was recreated even
        // when the new item looks the same.
        QPointer<QQuickItem> twinRow = availableRow(ui, twin2);

        // Strengths change, the order stays.
        setProperty(home, NetworkManagerClient::AccessPointInterface, QStringLiteral("Strength"), QVariant::fromValue(uchar(85)));
        QTRY_COMPARE(nmClient().accessPointStrength(home), 85);
        const qint64 lastScan = nmClient().lastScan(wifi);
        // The page takes up new strengths after a finished scan, which it knows by a higher
        // LastScan. The value is raised from the present one, since earlier tests have changed it
        // already.
        setProperty(wifi, NetworkManagerClient::WirelessInterface, QStringLiteral("LastScan"), qint64(lastScan + 1000));
        QTRY_VERIFY_WITH_TIMEOUT(changed.size() > 0, 8000);
        QCOMPARE(model->rows().first().strength, 85);
        QCOMPARE(list->property("contentY").toReal(), contentY);
        QVERIFY(!twinRow.isNull());
        QCOMPARE(availableRow(ui, twin2), twinRow.data());

        // A weak access point becomes the second strongest: its row moves with its delegate.
        list->setProperty("contentY", 0);
        // 82 lies between Home with 85 and the other Twin with 70, so the row goes to position 1.
        setProperty(twin2, NetworkManagerClient::AccessPointInterface, QStringLiteral("Strength"), QVariant::fromValue(uchar(82)));
        QTRY_COMPARE(nmClient().accessPointStrength(twin2), 82);
        QTRY_VERIFY(availableRow(ui, twin2));
        // Taken again after scrolling to the top, as the view may have made another item for the
        // row. From here on it must stay the same item.
        twinRow = availableRow(ui, twin2);
        setProperty(wifi, NetworkManagerClient::WirelessInterface, QStringLiteral("LastScan"), qint64(lastScan + 2000));
        QTRY_VERIFY_WITH_TIMEOUT(model->rows().at(1).key == twin2, 8000);
        QVERIFY(moved.size() > 0);
        QVERIFY(!twinRow.isNull());
        QTRY_COMPARE(availableRow(ui, twin2), twinRow.data());
        // The item is the same but its number follows its new position.
        QCOMPARE(twinRow->property("objectName").toString(), QStringLiteral("wifiAvailableRow1"));
        // These cover both steps: the change of data and the move happened without a reset, a
        // removal or an insertion.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(inserted.size(), 0);
        // The access points are shared, so the strengths go back to 20 and 80 for the tests that
        // follow.
        setProperty(twin2, NetworkManagerClient::AccessPointInterface, QStringLiteral("Strength"), QVariant::fromValue(uchar(20)));
        setProperty(home, NetworkManagerClient::AccessPointInterface, QStringLiteral("Strength"), QVariant::fromValue(uchar(80)));
        QTRY_COMPARE(nmClient().accessPointStrength(twin2), 20);
        QTRY_COMPARE(nmClient().accessPointStrength(home), 80);
    }

    // The 100 ms watcher reads only the mirror: while the address is not yet assigned, and in
    // the connected view, the profile is read no more often than the 1.5 s reload reads it.
    void watcherCausesNoBusTraffic()
    {
        resetNetwork();
        const QString profile = addProfile(NetworkManagerSetting(QByteArrayLiteral("Home"), QStringLiteral("password1")).ser());
        // This profile serves as a meter. It is not the active one, so only the reloads read it,
        // and its GetSettings calls count them. Reads of `profile` beyond that number would come
        // from the watcher.
        const QString other = addProfile(NetworkManagerSetting::unprotected(QByteArrayLiteral("Elsewhere")).ser());
        // Activated, but without an address yet.
        const QDBusMessage reply = bus.call(kService, NetworkManagerClient::ManagerPath, NetworkManagerClient::ManagerInterface,
                                            QStringLiteral("ActivateConnection"),
                                            {objectPath(profile), objectPath(wifi), objectPath(home)});
        // activate() is not used because it would give an address as well. The path is kept so
        // that the address can be given later, for the second measurement.
        const QString active = plainDBusValue(reply.arguments().value(0)).toString();
        QTRY_COMPARE(nmClient().deviceState(wifi), NetworkManagerClient::DeviceStateActivated);
        setActiveAccessPoint(home);

        UiHarness ui;
        openWifi(ui);
        QVERIFY(!QTest::currentTestFailed());
        WifiState *page = state(ui);
        // Measures over three reloads, with everything taken as a difference, because the logs
        // already hold earlier calls. It runs once for each of the two situations.
        const auto window = [&](const char *what) {
            const int reloadsBefore = callCount(other, QStringLiteral("GetSettings"));
            const int readsBefore = callCount(profile, QStringLiteral("GetSettings"));
            const int totalBefore = totalCalls();
            QElapsedTimer clock;
            clock.start();
            QTRY_VERIFY_WITH_TIMEOUT(callCount(other, QStringLiteral("GetSettings")) >= reloadsBefore + 3, 10000);
            const int reloads = callCount(other, QStringLiteral("GetSettings")) - reloadsBefore;
            const int reads = callCount(profile, QStringLiteral("GetSettings")) - readsBefore;
            // For information only; the rate depends on the machine and is not checked.
            qInfo("%s: %.1f bus calls per second", what, (totalCalls() - totalBefore) * 1000.0 / clock.elapsed());
            // One read more is allowed, as a reload may have read one profile and not yet the
            // other when the numbers are taken. A watcher that read the profile every 100 ms would
            // make about 45 reads in three reloads of 1.5 s, far above the 4 allowed.
            QVERIFY2(reads <= reloads + 1, qPrintable(QStringLiteral("%1: %2 reads in %3 reloads").arg(what).arg(reads).arg(reloads)));
        };
        window("waiting for an address");
        QCOMPARE(page->view(), WifiState::Lists);

        giveAddress(active, home);
        QTRY_COMPARE(page->view(), WifiState::Paired);
        // Counted once the view is connected; the second measurement lasts several reloads, and in
        // that time no scan may be asked for.
        const int scans = callCount(wifi, QStringLiteral("RequestScan"));
        window("connected");
        QCOMPARE(callCount(wifi, QStringLiteral("RequestScan")), scans);
    }

    // Names drawn literally; an access point's own SSID bytes (Latin-1 here) go to AddConnection
    // from the list and from the password re-entry, and its profile is found again by bytes;
    // the hidden row joins nothing.
    void joinsWithTheAccessPointsOwnBytes()
    {
        resetNetwork();
        // With strengths of 40, 35 and 33 the three new rows stand between OldWep with 50 and the
        // hidden one with 30.
        const QString markup = addAccessPoint(QStringLiteral("markup"), QStringLiteral("<b>Cafe</b>"), 40, 0);
        // The name is only a placeholder; the Latin-1 bytes replace it below, since the mock takes
        // a string here.
        const QString latin1 = addAccessPoint(QStringLiteral("latin1"), QStringLiteral("Buero"), 35, 0x188);
        const QByteArray latin1Ssid("B\xfcro-Gast");
        setProperty(latin1, NetworkManagerClient::AccessPointInterface, QStringLiteral("Ssid"), latin1Ssid);
        // 32 characters, and an SSID holds at most 32 bytes, so this is the widest ASCII name a
        // row has to fit.
        const QString longName = addAccessPoint(QStringLiteral("long"), QStringLiteral("Kestrel-Harbourview-Guest-5GHz-X"), 33, 0x188);
        QTRY_COMPARE(nmClient().accessPointSsid(latin1), latin1Ssid);

        UiHarness ui;
        openWifi(ui);
        QVERIFY(!QTest::currentTestFailed());
        WifiState *page = state(ui);
        QTRY_VERIFY(availableRow(ui, markup) && availableRow(ui, latin1) && availableRow(ui, hidden));
        QCOMPARE(availableRow(ui, markup)->property("title").toString(), QStringLiteral("<b>Cafe</b>"));
        QCOMPARE(availableRow(ui, latin1)->property("title").toString(), QStringLiteral("B\ufffdro-Gast"));

        // The hidden row takes no tap.
        QVERIFY(!availableRow(ui, hidden)->property("tappable").toBool());
        page->selectAvailable(hidden);
        QVERIFY(!page->connecting());
        QVERIFY(!SettingsHost::findObject(ui, QStringLiteral("wifiPassSheet")));

        // The longest name an SSID can carry, in the list and on the password sheet.
        scrollTo(ui, longName);
        // scrollTo comes first because the row is one of the lower ones and may lie outside the
        // visible part, where a tap would miss it.
        ui.screenshot(QStringLiteral("wifi_long_name"));
        UiHarness::tap(availableRow(ui, longName));
        QTRY_VERIFY(SettingsHost::findObject(ui, QStringLiteral("wifiPassSheet"))
                    && SettingsHost::findObject(ui, QStringLiteral("wifiPassSheet"))->property("opened").toBool());
        QCOMPARE(ui.find(QStringLiteral("wifiPassSsid"))->property("text").toString(),
                 QStringLiteral("Kestrel-Harbourview-Guest-5GHz-X"));
        ui.screenshot(QStringLiteral("wifi_password_long_name"));
        ui.tap(QStringLiteral("wifiPassClose"));
        QTRY_VERIFY(!page->connecting());
        QTRY_VERIFY(!SettingsHost::findObject(ui, QStringLiteral("wifiPassSheet")));

        scrollTo(ui, latin1);
        UiHarness::tap(availableRow(ui, latin1));
        typePassword(ui, QStringLiteral("password1"), false);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY(!SettingsHost::findObject(ui, QStringLiteral("wifiPassSheet")));
        QTRY_COMPARE(callCount(NetworkManagerClient::SettingsPath, QStringLiteral("AddConnection")), 1);
        QVariantMap settings = calls(NetworkManagerClient::SettingsPath, QStringLiteral("AddConnection")).first().args.value(0).toMap();
        // Compared as bytes. Had the name on screen been turned back into an SSID, its U+FFFD
        // would have become the three bytes EF BF BD in place of the single FC, and the profile
        // would match no network.
        QCOMPARE(settings.value("802-11-wireless").toMap().value("ssid").toByteArray(), latin1Ssid);

        // NetworkManager asks again: the re-entry adds a profile with the same bytes.
        QTRY_COMPARE(callCount(NetworkManagerClient::ManagerPath, QStringLiteral("ActivateConnection")), 1);
        QTRY_COMPARE(nmClient().deviceState(wifi), NetworkManagerClient::DeviceStateActivated);
        setActiveAccessPoint(latin1);
        setDeviceState(60);
        typePassword(ui, QStringLiteral("password2"), true);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_COMPARE(callCount(NetworkManagerClient::SettingsPath, QStringLiteral("AddConnection")), 2);
        // at(1) is the second AddConnection, the one from the re-entered password. The page has to
        // have kept the bytes from the first join.
        settings = calls(NetworkManagerClient::SettingsPath, QStringLiteral("AddConnection")).at(1).args.value(0).toMap();
        QCOMPARE(settings.value("802-11-wireless").toMap().value("ssid").toByteArray(), latin1Ssid);

        // Connected: the profile with those bytes is read back for the connected view.
        QTRY_COMPARE(callCount(NetworkManagerClient::ManagerPath, QStringLiteral("ActivateConnection")), 2);
        QTRY_COMPARE(nmClient().deviceState(wifi), NetworkManagerClient::DeviceStateActivated);
        // The address goes to the active connection that the page's second join made, so its path
        // is asked from the mirror.
        giveAddress(nmClient().deviceActiveConnection(wifi), latin1);
        QTRY_COMPARE(page->view(), WifiState::Paired);
        QCOMPARE(page->pairedName(), QStringLiteral("B\ufffdro-Gast"));
        QVERIFY(!page->connecting());

        // Its profile is found again: after a disconnect, the next tap activates it.
        page->disconnectNetwork();
        QTRY_COMPARE_WITH_TIMEOUT(page->view(), WifiState::Lists, 5000);
        // Both profiles, from the first password and from the second, carry the same bytes. The
        // list must be loaded before the tap, or the tap would find no profile and ask for a
        // password.
        QTRY_COMPARE(savedNetworks(page).size(), 2);
        scrollTo(ui, latin1);
        UiHarness::tap(availableRow(ui, latin1));
        // A third activation, while the number of AddConnection calls stays at 2: the tap used a
        // stored profile and made no new one.
        QTRY_COMPARE(callCount(NetworkManagerClient::ManagerPath, QStringLiteral("ActivateConnection")), 3);
        QCOMPARE(callCount(NetworkManagerClient::SettingsPath, QStringLiteral("AddConnection")), 2);
        QVERIFY(!SettingsHost::findObject(ui, QStringLiteral("wifiPassSheet")));

        // The markup name joined: literal in both lists and in the connected view.
        resetNetwork();
        const QString profile = addProfile(NetworkManagerSetting::unprotected(QByteArrayLiteral("<b>Cafe</b>")).ser());
        ui.screenshot(QStringLiteral("wifi_markup_available"));
        page->setMenuIndex(1);
        QTRY_COMPARE(savedNetworks(page), QStringList{QStringLiteral("<b>Cafe</b>")});
        QTRY_COMPARE(rowTitle(ui, QStringLiteral("wifiSavedRow0")), QStringLiteral("<b>Cafe</b>"));
        QTRY_VERIFY(ui.find(QStringLiteral("wifiSavedList"))->parentItem()->opacity() == 1.0);
        ui.screenshot(QStringLiteral("wifi_markup_saved"));
        activate(profile, markup);
        QTRY_COMPARE(page->view(), WifiState::Paired);
        QTRY_VERIFY(ui.find(QStringLiteral("wifiPaired"))->opacity() == 1.0);
        QQuickItem *name = ui.find(QStringLiteral("wifiPairedName"));
        QCOMPARE(name->property("text").toString(), QStringLiteral("<b>Cafe</b>"));
        // The text alone would be the same for an item that draws the tags as bold type, so the
        // format is checked too.
        QCOMPARE(name->property("textFormat").toInt(), int(Qt::PlainText));
        ui.screenshot(QStringLiteral("wifi_markup_paired"));
    }

    // Once the NetworkManager connection has closed, a call fails at once instead of leaving
    // a spinner turning: a join unlocks the list and shows the error.
    void failsAtOnceOnAClosedConnection()
    {
        // This test has to stay the last one: it stops the bus that all the others work on, and
        // nothing starts it again.
        resetNetwork();
        UiHarness ui;
        openWifi(ui);
        QVERIFY(!QTest::currentTestFailed());
        WifiState *page = state(ui);
        QTRY_VERIFY(availableRow(ui, open));
        // The bus goes away under the shell.
        const QDBusMessage pid = bus.call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("GetConnectionUnixProcessID"), {QStringLiteral("org.freedesktop.DBus")});
        QCOMPARE(pid.type(), QDBusMessage::ReplyMessage);
        QVERIFY(::kill(pid_t(pid.arguments().value(0).toUInt()), SIGTERM) == 0);
        // Waits until QtDBus has noticed the closed connection, since the test is about calls made
        // after that. "tavik-nm" is the name of the client's connection.
        QTRY_VERIFY(!QDBusConnection(QStringLiteral("tavik-nm")).isConnected());

        QObject context;
        // Empty until the callback runs, so "no answer yet" and "answered with an error" stay
        // apart.
        std::optional<Reply<QVariantMap>> reply;
        nmClient().getSettings(QStringLiteral("/org/freedesktop/NetworkManager/Settings/1"), &context,
                               [&reply](const Reply<QVariantMap> &r) { reply = r; });
        // One second is far below the 25 s or so that D-Bus usually waits for a reply, so an
        // answer in this time is an immediate failure and not a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(reply.has_value(), 1000);
        QVERIFY(!reply->ok);
        QVERIFY2(reply->error.startsWith(QStringLiteral("org.freedesktop.DBus.Error.")), qPrintable(reply->error));

        StdoutCapture out;
        page->selectAvailable(open);
        // The page is still joining when selectAvailable returns. The error comes through the
        // event loop a little later, and only then is the list unlocked.
        QVERIFY(page->connecting());
        QTRY_VERIFY_WITH_TIMEOUT(!page->connecting(), 1000);
        QTRY_VERIFY(SettingsHost::findObject(ui, QStringLiteral("messageBarHost"))->property("shown").toBool());
        const QString shown = ui.find(QStringLiteral("messageBarText"))->property("text").toString();
        // With no server left to send a message, the text begins with the D-Bus name of the error.
        QVERIFY(shown.startsWith(QStringLiteral("org.freedesktop.DBus.Error.")));
        // The bar's text also goes to the log, whole and on one line.
        const QStringList logged = out.stop().filter(QStringLiteral("Unhandled error in "));
        QCOMPARE(logged.size(), 1);
        // The line must end with the bar's complete text; a message cut short or broken over two
        // lines would not match.
        QVERIFY2(logged.first().endsWith(QStringLiteral("Connection: ") + shown), qPrintable(logged.first()));
    }
};

// Written out because QTEST_MAIN would create the application itself and leave no place for the
// environment variable, which Qt reads when the application is constructed.
int main(int argc, char *argv[])
{
    // The password sheet's keyboard is the input method; it must be chosen before the application.
    qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
    QGuiApplication app(argc, argv);
    // Made after the application and so destroyed before it: the fixture with its bus is taken
    // down while the application still exists.
    TestWifiPage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_wifi_page.moc"
