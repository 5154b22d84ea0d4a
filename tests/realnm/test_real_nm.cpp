// SPDX-License-Identifier: GPL-3.0-or-later
#include "BusFixture.h"
#include "RealNetworkManager.h"
#include "network/NetworkManagerClient.h"
#include "network/NetworkManagerSetting.h"
#include "settings/WifiState.h"
#include "TestEnv.h"
#include "WifiRows.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// Tests the shell's NetworkManager client against a real NetworkManager daemon on a private bus.
// Most checks compare two views of the same daemon: the object tree mirrored by nmClient(), and
// what the nmcli tool or the keyfile directory says. The mirror changes through the event loop, so
// checks that depend on an update poll with QTRY macros, while asynchronous calls go through
// Waiter. The test functions share one bus, one daemon and one client, and they run in declaration
// order. Each one that adds devices or profiles therefore has to leave none behind, because later
// counts start from that state.
const QString kService = QStringLiteral("org.freedesktop.NetworkManager");

// Turns one asynchronous reply into something a test can block on. The calling order is
// callback(), then wait(), and reply() only once wait() has returned true.
template <typename T>
struct Waiter
{
    // Shared with the callback rather than held by value: after a timeout the Waiter goes out of
    // scope, and a late reply must still have somewhere valid to write.
    std::shared_ptr<std::optional<Reply<T>>> result = std::make_shared<std::optional<Reply<T>>>();
    std::function<void(const Reply<T> &)> callback()
    {
        return [r = result](const Reply<T> &reply) { *r = reply; };
    }
    // Runs the event loop while waiting, which lets the reply be delivered. Gives false after 15
    // seconds.
    bool wait() { return QTest::qWaitFor([this] { return result->has_value(); }, 15000); }
    // Dereferences the optional without a check, so calling it before a reply has arrived is
    // undefined behaviour.
    const Reply<T> &reply() const { return **result; }
};

// nmcli's terse output, run against the same private bus (it honours DBUS_SYSTEM_BUS_ADDRESS).
QStringList nmcli(const QStringList &args)
{
    // The child inherits this process's environment, including the bus address that
    // BusFixture::start() puts there.
    QProcess process;
    process.start(QStringLiteral("nmcli"), QStringList{QStringLiteral("-t")} + args);
    // A failure comes back as a single line starting with "<nmcli failed", so a comparison prints
    // the reason and callers can test for the prefix.
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {QStringLiteral("<nmcli failed: %1>").arg(QString::fromLocal8Bit(process.readAllStandardError()))};
    return QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Translates nmcli's state word into the number the daemon publishes, so "connected" gives 70. A
// word outside the table, or the failure line from nmcli(), gives 0, which is why callers also
// check that the state is not 0.
quint32 nmcliState()
{
    static const QHash<QString, quint32> states{
        {QStringLiteral("asleep"), 10},     {QStringLiteral("disconnected"), 20},
        {QStringLiteral("disconnecting"), 30}, {QStringLiteral("connecting"), 40},
        {QStringLiteral("connected (local only)"), 50}, {QStringLiteral("connected (site only)"), 60},
        {QStringLiteral("connected"), 70}};
    return states.value(nmcli({QStringLiteral("-f"), QStringLiteral("STATE"), QStringLiteral("general")}).value(0), 0);
}

QStringList mirroredInterfaceNames()
{
    QStringList names;
    for (const QString &device : nmClient().allDevices())
        names << nmClient().property(device, NetworkManagerClient::DeviceInterface, QStringLiteral("Interface")).toString();
    // The client and nmcli may list devices in different orders; sorting both sides leaves only
    // the names to compare.
    names.sort();
    return names;
}

QStringList nmcliInterfaceNames()
{
    QStringList names = nmcli({QStringLiteral("-f"), QStringLiteral("DEVICE"), QStringLiteral("device")});
    names.sort();
    return names;
}

QStringList keyfiles(const QString &dir)
{
    // Sorted by name, so two snapshots of an unchanged directory compare equal.
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase() first and
// cleanupTestCase() last. The restart test comes after the profile tests, so they all talk to the
// first daemon instance.
class TestRealNm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void loadsTheDaemonsObjects();
    void followsDevicesComingAndGoing();
    void addsReadsAndDeletesProfiles();
    void refusesInvalidKeys_data();
    void refusesInvalidKeys();
    void listsProfilesWrittenByOtherTools();
    void dropsAndReloadsWhenTheDaemonRestarts();
    void cleanupTestCase();

private:
    // Declared before m_nm so that it is destroyed after it: the bus has to outlive the daemon
    // connected to it.
    BusFixture m_bus;
    std::unique_ptr<RealNetworkManager> m_nm;
};

void TestRealNm::initTestCase()
{
    const QString reason = RealNetworkManager::unavailableReason();
    // Skipping here skips every test function, so a machine that cannot run the daemon reports a
    // skip and not a failure.
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));
    QVERIFY(m_bus.start());
    m_nm = std::make_unique<RealNetworkManager>();
    // The bus must already be running, as the daemon is started on it.
    QVERIFY2(m_nm->start(m_bus), qPrintable(m_nm->log()));

    bool connected = false;
    nmClient().connectToDaemon(this, [&connected] { connected = true; });
    QTRY_VERIFY(connected);
    QVERIFY(nmClient().isDaemonPresent());
}

void TestRealNm::loadsTheDaemonsObjects()
{
    NetworkManagerClient &nm = nmClient();
    QVERIFY(nm.hasInterface(NetworkManagerClient::ManagerPath, NetworkManagerClient::ManagerInterface));
    QVERIFY(nm.hasInterface(NetworkManagerClient::SettingsPath, NetworkManagerClient::SettingsInterface));
    // The daemon may still be settling its devices; compare once both views agree.
    QTRY_COMPARE(mirroredInterfaceNames(), nmcliInterfaceNames());
    QVERIFY(mirroredInterfaceNames().contains(QStringLiteral("lo")));
    // Both sides are evaluated again on each attempt, so a state that is still changing gets time
    // to settle in both views.
    QTRY_COMPARE(nm.globalState(), nmcliState());
    // Rules out a match where neither side knows the state, since nmcliState() also gives 0 for an
    // unknown word.
    QVERIFY(nm.globalState() != 0);
    QVERIFY(nm.firstWirelessDevice().isEmpty()); // no Wi-Fi hardware in the namespace
}

void TestRealNm::followsDevicesComingAndGoing()
{
    NetworkManagerClient &nm = nmClient();
    QString output;
    // A veth device is created as a pair, so this one command must make two devices appear in the
    // mirror.
    QVERIFY2(m_nm->inNamespace({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("v0"),
                                QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
                                QStringLiteral("name"), QStringLiteral("v1")},
                               &output),
             qPrintable(output));
    QTRY_VERIFY(mirroredInterfaceNames().contains(QStringLiteral("v0")));
    QTRY_VERIFY(mirroredInterfaceNames().contains(QStringLiteral("v1")));
    QString v0;
    // Looks up the object path by interface name while the device exists; the path is needed after
    // the deletion, when the name can no longer be found.
    for (const QString &device : nm.allDevices()) {
        if (nm.property(device, NetworkManagerClient::DeviceInterface, QStringLiteral("Interface")).toString() == "v0")
            v0 = device;
    }
    QVERIFY(nm.hasObject(v0));
    QVERIFY(nm.deviceState(v0) != 0);
    QCOMPARE(mirroredInterfaceNames(), nmcliInterfaceNames());

    // Deleting one end of a veth pair removes the other end too, so v1 has to vanish without a
    // command of its own.
    QVERIFY2(m_nm->inNamespace({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("v0")},
                               &output),
             qPrintable(output));
    QTRY_VERIFY(!mirroredInterfaceNames().contains(QStringLiteral("v0")));
    QTRY_VERIFY(!mirroredInterfaceNames().contains(QStringLiteral("v1")));
    // Checks the object itself as well as the device list, since the mirror could drop one and
    // keep the other.
    QTRY_VERIFY(!nm.hasObject(v0));
    QCOMPARE(mirroredInterfaceNames(), nmcliInterfaceNames());
}

void TestRealNm::addsReadsAndDeletesProfiles()
{
    NetworkManagerClient &nm = nmClient();
    QObject context;
    // Later checks are relative to this snapshot, so files already in the directory do not matter.
    const QStringList filesBefore = keyfiles(m_nm->connectionsDir());

    struct Case
    {
        NetworkManagerSetting setting;
        bool secured;
    };
    // One secured and one open network, both with non-ASCII names, so the SSID has to survive the
    // trip to bytes and back.
    const QList<Case> cases{
        {NetworkManagerSetting(QStringLiteral("Caf\u00e9 \u00e9tage").toUtf8(), QStringLiteral("correct horse")), true},
        {NetworkManagerSetting::unprotected(QStringLiteral("Gr\u00fcn open").toUtf8()), false},
    };
    QStringList profiles;
    for (const Case &c : cases) {
        // Serves as the expected SSID and also as the expected connection id, as both must read
        // back as the same text.
        const QString name = c.setting.wireless.ssid;
        Waiter<QString> added;
        nm.addConnection(c.setting.ser(), &context, added.callback());
        QVERIFY(added.wait());
        QVERIFY2(added.reply().ok, qPrintable(added.reply().error));
        const QString profile = added.reply().value;
        profiles << profile;
        // The reply to the add call and the update of the mirrored list are separate events, so
        // the new path may show up a little later.
        QTRY_VERIFY(nm.settingsConnections().contains(profile));

        Waiter<QVariantMap> settings;
        nm.getSettings(profile, &context, settings.callback());
        QVERIFY(settings.wait());
        QVERIFY2(settings.reply().ok, qPrintable(settings.reply().error));
        const auto read = NetworkManagerSetting::de(settings.reply().value);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.value.wireless.ssid, name);
        QCOMPARE(read.value.connection.id, name);
        QCOMPARE(read.value.connection.uuid, c.setting.connection.uuid);
        QCOMPARE(read.value.security.has_value(), c.secured);
        if (c.secured) {
            QCOMPARE(read.value.security->keyMgmt.value_or(QString()), QStringLiteral("wpa-psk"));
            // The raw reply checked below holds no psk entry, so this question mark is a marker
            // put in by de(), not the stored password.
            QCOMPARE(read.value.security->psk, QStringLiteral("?"));
            // The daemon keeps the secret to itself.
            const QVariantMap security = settings.reply().value.value(QStringLiteral("802-11-wireless-security")).toMap();
            QVERIFY(!security.contains(QStringLiteral("psk")));
        }
    }
    // One keyfile for each of the two cases.
    QCOMPARE(keyfiles(m_nm->connectionsDir()).size(), filesBefore.size() + 2);

    for (const QString &profile : std::as_const(profiles)) {
        Waiter<bool> deleted;
        nm.deleteConnection(profile, &context, deleted.callback());
        QVERIFY(deleted.wait());
        QVERIFY2(deleted.reply().ok, qPrintable(deleted.reply().error));
        QTRY_VERIFY(!nm.settingsConnections().contains(profile));
        // Not polled: once the profile has left the list, its object must be gone already.
        QVERIFY(!nm.hasObject(profile));
    }
    // Compares names and not just the count, so a wrong file being deleted would show.
    QCOMPARE(keyfiles(m_nm->connectionsDir()), filesBefore);
}

// A WPA passphrase has 8 to 63 characters, and 64 hex digits form a raw key. Seven is one below
// the lower limit and 65 one above the upper. The letter a is itself a hex digit, so only the
// length of that row is wrong.
void TestRealNm::refusesInvalidKeys_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("empty") << QString();
    QTest::newRow("seven characters") << QStringLiteral("1234567");
    QTest::newRow("65 characters") << QString(65, QLatin1Char('a'));
}

void TestRealNm::refusesInvalidKeys()
{
    QFETCH(QString, password);
    QObject context;
    const QStringList filesBefore = keyfiles(m_nm->connectionsDir());
    const int profilesBefore = nmClient().settingsConnections().size();

    Waiter<QString> added;
    nmClient().addConnection(NetworkManagerSetting(QByteArrayLiteral("Home"), password).ser(), &context, added.callback());
    QVERIFY(added.wait());
    QVERIFY(!added.reply().ok);
    // The refusal has to concern the key; an error about another property would mean the profile
    // was rejected for the wrong reason.
    QVERIFY2(added.reply().error.contains(QStringLiteral("psk")), qPrintable(added.reply().error));
    QVERIFY(added.reply().error.startsWith(QStringLiteral("org.freedesktop.NetworkManager.")));
    // A refused profile must leave no trace, neither on disk nor in the mirrored list.
    QCOMPARE(keyfiles(m_nm->connectionsDir()), filesBefore);
    QCOMPARE(nmClient().settingsConnections().size(), profilesBefore);
}

namespace {

// Keyfiles as other tools (or a person with an editor) write them.
const char kLatin1Keyfile[] = R"([connection]
id=Buero
uuid=3b2f6c1e-8c0e-4a43-9a53-3f7f0c8a1a01
type=wifi

[wifi]
mode=infrastructure
ssid=66;252;114;111;45;71;97;115;116;

[ipv4]
method=auto
)";
// An enterprise profile has a security group but no psk; its login data sits in the 802-1x group.
// It must be listed all the same.
const char kEnterpriseKeyfile[] = R"([connection]
id=Campus
uuid=3b2f6c1e-8c0e-4a43-9a53-3f7f0c8a1a02
type=wifi

[wifi]
mode=infrastructure
ssid=Campus

[wifi-security]
key-mgmt=wpa-eap

[802-1x]
eap=peap;
identity=student
phase2-auth=mschapv2

[ipv4]
method=auto
)";
// Neither "mode" nor an [ipv6] group: NetworkManager answers without "mode", which the shell
// needs to read a profile.
const char kBareKeyfile[] = R"([connection]
id=Bare
uuid=3b2f6c1e-8c0e-4a43-9a53-3f7f0c8a1a03
type=wifi

[wifi]
ssid=Bare
)";

} // namespace

// Profiles that nmcli and hand-written keyfiles made: the Saved list shows every one the shell
// can read (a non-UTF-8 SSID and an enterprise profile included) and prints one line for the
// one it cannot, however often it reloads.
void TestRealNm::listsProfilesWrittenByOtherTools()
{
    QStringList files;
    for (const auto &[name, text] : {std::pair{"latin1.nmconnection", kLatin1Keyfile},
                                     std::pair{"campus.nmconnection", kEnterpriseKeyfile},
                                     std::pair{"bare.nmconnection", kBareKeyfile}}) {
        QFile file(QDir(m_nm->connectionsDir()).filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        // NetworkManager ignores keyfiles that other users can access, so the mode has to be
        // narrowed before the load below.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        files << file.fileName();
    }
    const QStringList added = nmcli({QStringLiteral("connection"), QStringLiteral("add"), QStringLiteral("type"),
                                     QStringLiteral("wifi"), QStringLiteral("con-name"), QStringLiteral("Nmcli Net"),
                                     QStringLiteral("ssid"), QStringLiteral("Nmcli Net"), QStringLiteral("wifi-sec.key-mgmt"),
                                     QStringLiteral("wpa-psk"), QStringLiteral("wifi-sec.psk"), QStringLiteral("password1")});
    QVERIFY2(!added.value(0).startsWith(QLatin1String("<nmcli failed")), qPrintable(added.join('\n')));
    // Makes the daemon read the files now instead of relying on it to notice them. The list holds
    // full paths.
    const QStringList loaded = nmcli(QStringList{QStringLiteral("connection"), QStringLiteral("load")} + files);
    QVERIFY2(!loaded.value(0).startsWith(QLatin1String("<nmcli failed")), qPrintable(loaded.join('\n')));
    // Three keyfiles plus the profile nmcli added. This exact count holds only if earlier tests
    // removed their own profiles.
    QTRY_COMPARE(nmClient().settingsConnections().size(), 4);
    QString bare;
    // The daemon chooses the object path, so the file name is the way to find out which one
    // belongs to the bare profile. The printed lines are searched for that path later.
    for (const QString &profile : nmClient().settingsConnections()) {
        if (nmClient().property(profile, NetworkManagerClient::ConnectionInterface, QStringLiteral("Filename"))
                .toString()
                .endsWith(QLatin1String("bare.nmconnection")))
            bare = profile;
    }
    QVERIFY(!bare.isEmpty());

    // Starts before the page does, so that a line printed during the very first load is captured
    // too.
    StdoutCapture out;
    WifiState page;
    page.start();
    const auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };
    // Bare is absent because it cannot be read. The byte 252 in the first keyfile's SSID is not
    // valid UTF-8, so it shows as the replacement character U+FFFD.
    QTRY_COMPARE_WITH_TIMEOUT(sorted(savedNetworks(&page)),
                              (QStringList{QStringLiteral("B\ufffdro-Gast"), QStringLiteral("Campus"), QStringLiteral("Nmcli Net")}),
                              10000);
    // Two more reloads, each seen by a profile it finds.
    for (const QString &name : {QStringLiteral("Later One"), QStringLiteral("Later Two")}) {
        nmcli({QStringLiteral("connection"), QStringLiteral("add"), QStringLiteral("type"), QStringLiteral("wifi"),
               QStringLiteral("con-name"), name, QStringLiteral("ssid"), name});
        QTRY_VERIFY_WITH_TIMEOUT(savedNetworks(&page).contains(name), 10000);
    }
    const QStringList lines = out.lines();
    // After at least three loads there is still just one line for the unreadable profile.
    QCOMPARE(lines.filter(bare).size(), 1);
    QVERIFY2(lines.filter(bare).first().contains(QStringLiteral("\"mode\"")), qPrintable(lines.join('\n')));
    // No other settings path may appear in the output, so the readable profiles were loaded
    // without a complaint.
    QCOMPARE(lines.filter(QStringLiteral("/Settings/")).size(), 1);
    page.stop();

    // Deletes by object path, which is unique, whereas profile names need not be.
    for (const QString &profile : nmClient().settingsConnections())
        nmcli({QStringLiteral("connection"), QStringLiteral("delete"), QStringLiteral("path"), profile});
    QTRY_VERIFY(nmClient().settingsConnections().isEmpty());
}

void TestRealNm::dropsAndReloadsWhenTheDaemonRestarts()
{
    NetworkManagerClient &nm = nmClient();
    // Both spies are in place before the daemon stops, so neither signal can be missed.
    QSignalSpy vanished(&nm, &NetworkManagerClient::daemonVanished);
    QSignalSpy appeared(&nm, &NetworkManagerClient::daemonAppeared);

    m_nm->stop(m_bus);
    QTRY_COMPARE(vanished.count(), 1);
    // By the time the signal has been seen, the mirror must be empty; stale objects would point to
    // a daemon that no longer exists.
    QVERIFY(nm.objectPaths().isEmpty());
    QCOMPARE(nm.globalState(), 0u);

    QVERIFY2(m_nm->start(m_bus), qPrintable(m_nm->log()));
    // connectToDaemon() is not called again: the client has to notice the new daemon and reload by
    // itself.
    QTRY_COMPARE(appeared.count(), 1);
    QTRY_COMPARE(mirroredInterfaceNames(), nmcliInterfaceNames());
    QTRY_COMPARE(nm.globalState(), nmcliState());
    QVERIFY(nm.globalState() != 0);
}

void TestRealNm::cleanupTestCase()
{
    // Still null if initTestCase() skipped or failed before creating it.
    if (m_nm)
        m_nm->stop(m_bus);
}

// Provides a main() with a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestRealNm)
#include "test_real_nm.moc"
