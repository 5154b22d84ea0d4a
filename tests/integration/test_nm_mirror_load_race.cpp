// SPDX-License-Identifier: GPL-3.0-or-later
#include "BusFixture.h"
#include "network/NetworkManagerClient.h"

#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QtTest>

namespace {

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

// This path appears in the InterfacesAdded signal and not in the late answer, so finding it after
// the load proves that the signal was kept.
const QString kDevice = QStringLiteral("/org/freedesktop/NetworkManager/Devices/9");

// A stand-in NetworkManager that holds back its GetManagedObjects answer, so a test can send
// signals while the mirror is loading and then answer with objects older than those signals.
class SlowObjectManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.ObjectManager")
public:
    // Calls still waiting for an answer, oldest first. The test also reads its size to learn that
    // the mirror has begun to load.
    QList<QDBusMessage> pending;

public slots:
    // QtDBus passes the call itself in the message parameter, which is not part of the D-Bus
    // signature. Without the delayed reply, an empty answer would be sent as soon as the slot
    // returns.
    void GetManagedObjects(const QDBusMessage &message)
    {
        message.setDelayedReply(true);
        pending.append(message);
    }
};

} // namespace

Q_DECLARE_METATYPE(Interfaces)
Q_DECLARE_METATYPE(ManagedObjects)

class TestNmMirrorLoadRace : public QObject
{
    Q_OBJECT
private slots:
    void changesDuringTheLoadWin();
};

void TestNmMirrorLoadRace::changesDuringTheLoadWin()
{
    qDBusRegisterMetaType<Interfaces>();
    qDBusRegisterMetaType<ManagedObjects>();
    BusFixture bus;
    QVERIFY(bus.start());
    bool connected = false;
    nmClient().connectToDaemon(this, [&connected] { connected = true; });
    QTRY_VERIFY(connected);

    QDBusConnection fake = QDBusConnection::connectToBus(bus.address(), QStringLiteral("slow-nm"));
    SlowObjectManager manager;
    // The object must be in place before the name is taken on the next line, because the name's
    // arrival is what makes the mirror ask for the objects.
    QVERIFY(fake.registerObject(QStringLiteral("/org/freedesktop"), &manager, QDBusConnection::ExportAllSlots));
    QVERIFY(fake.registerService(NetworkManagerClient::Service));
    // From here until the answer is sent, the mirror is in the middle of its load.
    QTRY_COMPARE(manager.pending.size(), 1);

    // While the load is pending: the state moves on and a device comes.
    QDBusMessage stateChanged = QDBusMessage::createSignal(
        NetworkManagerClient::ManagerPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    stateChanged << NetworkManagerClient::ManagerInterface << QVariantMap{{QStringLiteral("State"), 70u}}
                 << QStringList();
    QDBusMessage deviceAdded = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop"),
                                                         QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                         QStringLiteral("InterfacesAdded"));
    deviceAdded << QVariant::fromValue(QDBusObjectPath(kDevice))
                << QVariant::fromValue(Interfaces{{NetworkManagerClient::DeviceInterface,
                                                   QVariantMap{{QStringLiteral("State"), 100u}}}});
    // Both signals and the later answer leave through the same connection, so they reach the
    // mirror in this order.
    QVERIFY(fake.send(stateChanged));
    QVERIFY(fake.send(deviceAdded));

    // The answer still shows the world before those signals.
    const ManagedObjects stale{
        {QDBusObjectPath(NetworkManagerClient::ManagerPath),
         Interfaces{{NetworkManagerClient::ManagerInterface, QVariantMap{{QStringLiteral("State"), 20u}}}}}};
    // The answer says State 20 and lists no device, while the signals said 70 and added one.
    QVERIFY(fake.send(manager.pending.takeFirst().createReply(QVariant::fromValue(stale))));

    QTRY_VERIFY(nmClient().isDaemonPresent());
    // 70 and not 20: what a signal reported during the load wins over the older answer. The
    // device, which the answer lacks, must survive as well.
    QCOMPARE(nmClient().globalState(), 70u);
    QVERIFY(nmClient().hasObject(kDevice));
    QCOMPARE(nmClient().deviceState(kDevice), 100u);

    // Giving up the name is enough to look like a daemon that has quit, although the connection is
    // still open.
    fake.unregisterService(NetworkManagerClient::Service);
    QTRY_VERIFY(!nmClient().isDaemonPresent());
    QVERIFY(nmClient().objectPaths().isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("slow-nm"));
}

QTEST_GUILESS_MAIN(TestNmMirrorLoadRace)
#include "test_nm_mirror_load_race.moc"
