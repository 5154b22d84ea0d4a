// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/NetworkManagerClient.h"

#include "bus/BusCall.h"
#include "bus/DBusValues.h"
#include "bus/SystemBus.h"
#include "core/Diagnostics.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QTimer>

namespace {

// Keeps a local mirror of NetworkManager's D-Bus objects, so that reads are answered at once
// without a bus call. connectToDaemon() starts watching for the service's owner; once there is
// one, follow() subscribes to its signals and loads all objects, and later signals keep the mirror
// current. m_subscribed names the owner being listened to, m_owner the one whose objects were
// loaded, and m_generation tells a current load from an outdated one. Method calls bypass the
// mirror and report through a callback.
const QString kObjectManagerInterface = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kRoot = QStringLiteral("/org/freedesktop");

// NetworkManager's replies of an unexpected shape say only what came.
QString unexpectedReply(const QString &, const QString &received, const QString &)
{
    return busErrorText(QStringLiteral("org.freedesktop.DBus.Error.InvalidSignature"),
                        QStringLiteral("unexpected reply signature \"%1\"").arg(received));
}

// An object path cannot be empty on D-Bus, so an empty string is sent as "/", which NetworkManager
// reads as no particular object. pathProperty() does the reverse when reading.
QDBusObjectPath pathArgument(const QString &path)
{
    return QDBusObjectPath(path.isEmpty() ? QStringLiteral("/") : path);
}

bool belowRoot(const QString &path)
{
    // The slash is added before comparing so that a sibling such as "/org/freedesktopX" does not
    // pass as a child.
    return path == kRoot || path.startsWith(kRoot + QLatin1Char('/'));
}

using SignalName = std::pair<QString, QString>;

// Shared by subscribe() and unsubscribe(), because a disconnect takes effect only with the same
// arguments as its connect.
QList<SignalName> signalsFollowed()
{
    return {{kObjectManagerInterface, QStringLiteral("InterfacesAdded")},
            {kObjectManagerInterface, QStringLiteral("InterfacesRemoved")},
            {kPropertiesInterface, QStringLiteral("PropertiesChanged")}};
}

} // namespace

NetworkManagerClient::NetworkManagerClient(QObject *parent)
    : QObject(parent)
    , m_bus(QDBusConnection::connectToBus(systemBusAddress(), QStringLiteral("tavik-nm")))
    , m_serviceOwner(m_bus, Service)
{
    // Has to happen before addConnection() can put a ConnectionSettings into a message, as QtDBus
    // marshals only registered types.
    ConnectionSettings::registerDBusType();
    connect(&m_serviceOwner, &ServiceOwner::ownerChanged, this, &NetworkManagerClient::onOwnerChanged);
}

NetworkManagerClient &NetworkManagerClient::instance()
{
    static NetworkManagerClient *client = new NetworkManagerClient(QCoreApplication::instance());
    return *client;
}

// Calls done once the first load has ended, whether it succeeded or not, so the caller has to
// check for the daemon itself. The call comes from the event loop and never from inside this
// function, and a null context stands for the client itself.
void NetworkManagerClient::connectToDaemon(QObject *context, std::function<void()> done)
{
    if (!context)
        context = this;
    if (m_firstLoadDone) {
        // Deferred although the answer is known, so that callers see the same order of events in
        // both cases.
        QTimer::singleShot(0, context, std::move(done));
    } else {
        // Added before start(), which can fail at once and then already serves the waiters through
        // completeFirstLoad().
        m_connectWaiters.append({context, std::move(done)});
        start();
    }
}

void NetworkManagerClient::start()
{
    // Later calls do nothing, also after a failed bus connection; that failure has ended the first
    // load, so connectToDaemon() still answers.
    if (m_started)
        return;
    m_started = true;
    if (!m_bus.isConnected()) {
        loadFailed(QStringLiteral("NetworkManager not reachable: ") + m_bus.lastError().name() + QStringLiteral(": ")
                   + m_bus.lastError().message());
        return;
    }
    // Learn the owner's unique name first: signal rules then name it, which QtDBus handles
    // without the blocking owner lookup it does for a well-known name.
    m_serviceOwner.start();
}

// Moves the signal rules to the given unique name and does nothing if they are already there.
void NetworkManagerClient::subscribe(const QString &owner)
{
    if (owner == m_subscribed)
        return;
    unsubscribe();
    // The empty path matches signals from every object, so objects that appear later need no rule
    // of their own.
    for (const auto &[interface, member] : signalsFollowed())
        m_bus.connect(owner, QString(), interface, member, this, SLOT(onSignal(QDBusMessage)));
    // Set last, because unsubscribe() above clears it.
    m_subscribed = owner;
}

void NetworkManagerClient::unsubscribe()
{
    if (m_subscribed.isEmpty())
        return;
    // Needs the old owner's name, so m_subscribed is cleared only afterwards.
    for (const auto &[interface, member] : signalsFollowed())
        m_bus.disconnect(m_subscribed, QString(), interface, member, this, SLOT(onSignal(QDBusMessage)));
    m_subscribed.clear();
}

void NetworkManagerClient::follow(const QString &owner)
{
    // Subscribe before loading, so no change between the load and the subscription is lost.
    subscribe(owner);
    // The reply is accepted only if this number is still current. If load 1 is pending when the
    // owner changes, onOwnerChanged() raises the number to 2 and the next follow() to 3, so the
    // late reply carrying 1 is dropped.
    const quint64 generation = ++m_generation;
    // From here until the reply, onSignal() holds signals back instead of applying them to a
    // mirror about to be replaced.
    m_loading = true;
    m_queued.clear();
    QDBusMessage call = QDBusMessage::createMethodCall(owner, kRoot, kObjectManagerInterface,
                                                       QStringLiteral("GetManagedObjects"));
    busCall(
        m_bus, call, QStringLiteral("a{oa{sa{sv}}}"), this,
        [this, generation](const Reply<QDBusMessage> &reply) {
            if (generation == m_generation)
                finishLoad(reply);
        },
        [](const QString &, const QString &received, const QString &) {
            return QStringLiteral("unexpected reply signature ") + received;
        });
}

// Ends a load without objects: the mirror is emptied, the reason is printed and listeners are
// told. Waiters are released as well, or a missing daemon would leave them waiting.
void NetworkManagerClient::loadFailed(const QString &line)
{
    m_loading = false;
    m_owner.clear();
    m_objects.clear();
    m_queued.clear();
    printLine(line);
    emit objectsChanged();
    completeFirstLoad();
}

void NetworkManagerClient::finishLoad(const Reply<QDBusMessage> &reply)
{
    if (!reply.ok) {
        loadFailed(QStringLiteral("NetworkManager not available: ") + reply.error);
        return;
    }
    m_loading = false;
    // Set only now that the objects have arrived; m_subscribed has held the same name since before
    // the load.
    m_owner = m_subscribed;
    m_objects.clear();
    // The result is nested three deep: object path, then interface name, then property name with
    // its value.
    const QVariantMap objects = plainDBusValue(reply.value.arguments().constFirst()).toMap();
    for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
        const QVariantMap interfaces = object->toMap();
        // Creates the entry, so an object reported without interfaces is known to the mirror too.
        Properties &properties = m_objects[object.key()];
        for (auto it = interfaces.cbegin(); it != interfaces.cend(); ++it)
            properties.insert(it.key(), it->toMap());
    }
    // Signals that came in while the load was pending are replayed in order: those older than
    // the reply only restate it, newer ones must not be lost.
    m_queued.release([this](const QDBusMessage &message) { applySignal(message); });
    printLine(QStringLiteral("NetworkManager connected"));
    // Sent after the replay, so listeners find the mirror up to date. Signals that were replayed
    // may already have caused their own change signals before this one.
    emit daemonAppeared();
    emit objectsChanged();
    completeFirstLoad();
}

// Releases the waiters after the first load and has no effect on later loads.
void NetworkManagerClient::completeFirstLoad()
{
    if (m_firstLoadDone)
        return;
    m_firstLoadDone = true;
    // Takes the list out of the member, so that each waiter is served once.
    const auto waiters = std::exchange(m_connectWaiters, {});
    for (const auto &[context, done] : waiters) {
        // A waiter whose context has been destroyed is dropped. The others run from the event
        // loop, after the signals now being sent have been handled.
        if (context)
            QTimer::singleShot(0, context.data(), done);
    }
}

// Handles the service's owner appearing, leaving or being replaced. When ":1.5" gives way to
// ":1.9", the second block drops everything learned from ":1.5" and the last line follows ":1.9";
// when the new name is empty, only the dropping happens.
void NetworkManagerClient::onOwnerChanged()
{
    const QString newOwner = m_serviceOwner.owner();
    if (newOwner.isEmpty() && m_subscribed.isEmpty()) {
        // The first answer: nobody owns the name. The mirror loads once somebody does.
        const QString error = m_serviceOwner.lookupError();
        loadFailed(QStringLiteral("NetworkManager not available")
                   + (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
        return;
    }
    if (newOwner != m_subscribed && !m_subscribed.isEmpty()) {
        // Asked before the members below are cleared, because listeners hear of a loss only if the
        // daemon was there.
        const bool hadDaemon = isDaemonPresent();
        ++m_generation; // a pending load from the owner that left is void
        m_loading = false;
        unsubscribe();
        m_owner.clear();
        m_objects.clear();
        m_queued.clear();
        if (hadDaemon) {
            printLine(QStringLiteral("NetworkManager disconnected"));
            emit daemonVanished();
            emit objectsChanged();
        }
        // If the owner leaves during the very first load, its reply will be ignored, so the
        // waiters have to be released here.
        completeFirstLoad();
    }
    if (!newOwner.isEmpty() && newOwner != m_subscribed)
        follow(newOwner);
}

void NetworkManagerClient::onSignal(const QDBusMessage &message)
{
    // Signals from a previous owner may still be delivered after the change and must not touch the
    // new owner's mirror.
    if (message.service() != m_subscribed)
        return;
    if (m_loading)
        m_queued.hold(message);
    else
        applySignal(message);
}

// Sorts a signal by name and signature. The signature check also guarantees that the arguments
// read by index exist; a signal matching none of the three pairs is ignored.
void NetworkManagerClient::applySignal(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    const QString member = message.member();
    const QString signature = message.signature();
    if (member == QLatin1String("PropertiesChanged") && signature == QLatin1String("sa{sv}as")) {
        applyPropertiesChanged(message.path(), args.at(0).toString(), plainDBusValue(args.at(1)).toMap(),
                               plainDBusValue(args.at(2)).toStringList());
    } else if (member == QLatin1String("InterfacesAdded") && signature == QLatin1String("oa{sa{sv}}")) {
        applyInterfacesAdded(plainDBusValue(args.at(0)).toString(), plainDBusValue(args.at(1)).toMap());
    } else if (member == QLatin1String("InterfacesRemoved") && signature == QLatin1String("oas")) {
        applyInterfacesRemoved(plainDBusValue(args.at(0)).toString(), plainDBusValue(args.at(1)).toStringList());
    }
}

void NetworkManagerClient::applyInterfacesAdded(const QString &path, const QVariantMap &interfaces)
{
    // Keeps the mirror to the subtree under kRoot.
    if (!belowRoot(path))
        return;
    Properties &properties = m_objects[path];
    for (auto it = interfaces.cbegin(); it != interfaces.cend(); ++it) {
        // Merged, not replaced: a replayed older announcement must not wipe newer values.
        QVariantMap &target = properties[it.key()];
        const QVariantMap values = it->toMap();
        for (auto value = values.cbegin(); value != values.cend(); ++value)
            target.insert(value.key(), value.value());
    }
    emit objectsChanged();
}

// Removes the named interfaces, and the object itself once none is left. An unknown path is
// ignored.
void NetworkManagerClient::applyInterfacesRemoved(const QString &path, const QStringList &interfaces)
{
    auto object = m_objects.find(path);
    if (object == m_objects.end())
        return;
    for (const QString &interface : interfaces)
        object->remove(interface);
    if (object->isEmpty())
        m_objects.erase(object);
    emit objectsChanged();
}

void NetworkManagerClient::applyPropertiesChanged(const QString &path, const QString &interface,
                                                  const QVariantMap &changed, const QStringList &invalidated)
{
    auto object = m_objects.find(path);
    // An unknown object or interface is not created from a change, since it would hold only the
    // changed properties and could bring back something already removed.
    if (object == m_objects.end())
        return;
    auto properties = object->find(interface);
    if (properties == object->end())
        return;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        properties->insert(it.key(), it.value());
    // An invalidated property comes without its new value. Removing it makes reads return nothing
    // rather than an outdated value.
    for (const QString &name : invalidated)
        properties->remove(name);
    // Names both groups, so a listener also learns of properties that no longer have a value.
    emit propertiesChanged(path, interface, changed.keys() + invalidated);
}

// ---- reads

QVariant NetworkManagerClient::property(const QString &path, const QString &interface, const QString &name) const
{
    // An unknown object, interface or name gives an invalid QVariant, which the typed readers
    // below turn into 0 or an empty value. constFind() is used because a lookup must not add
    // entries.
    const auto object = m_objects.constFind(path);
    if (object == m_objects.constEnd())
        return {};
    const auto properties = object->constFind(interface);
    if (properties == object->constEnd())
        return {};
    return properties->value(name);
}

bool NetworkManagerClient::hasInterface(const QString &path, const QString &interface) const
{
    const auto object = m_objects.constFind(path);
    return object != m_objects.constEnd() && object->contains(interface);
}

// NetworkManager writes "/" where there is no object, and callers get an empty string instead.
QString NetworkManagerClient::pathProperty(const QString &path, const QString &interface, const QString &name) const
{
    const QString value = property(path, interface, name).toString();
    return value == QLatin1String("/") ? QString() : value;
}

QStringList NetworkManagerClient::pathListProperty(const QString &path, const QString &interface,
                                                   const QString &name) const
{
    // Works because plainDBusValue() has already turned arrays of object paths into a string list.
    return property(path, interface, name).toStringList();
}

quint32 NetworkManagerClient::globalState() const
{
    bool ok = false;
    const quint32 state = property(ManagerPath, ManagerInterface, QStringLiteral("State")).toUInt(&ok);
    // Only 10, 20 and so on up to 70 pass. A value such as 45, one that is not a number or one
    // that is absent gives 0, so callers cannot tell a missing daemon from an unknown state.
    return ok && state >= 10 && state <= 70 && state % 10 == 0 ? state : 0;
}

QStringList NetworkManagerClient::allDevices() const
{
    const QVariant all = property(ManagerPath, ManagerInterface, QStringLiteral("AllDevices"));
    // Tests whether the property exists, not whether it has entries: an empty AllDevices is a
    // valid answer, and Devices is used only when AllDevices is absent.
    if (all.isValid())
        return all.toStringList();
    return pathListProperty(ManagerPath, ManagerInterface, QStringLiteral("Devices"));
}

// Takes the first device in the daemon's order that has the wireless interface; an empty string
// means there is none.
QString NetworkManagerClient::firstWirelessDevice() const
{
    for (const QString &device : allDevices()) {
        if (hasInterface(device, WirelessInterface))
            return device;
    }
    return {};
}

quint32 NetworkManagerClient::deviceState(const QString &device) const
{
    // A device missing from the mirror gives 0, which is also NetworkManager's code for an unknown
    // state.
    return property(device, DeviceInterface, QStringLiteral("State")).toUInt();
}

QString NetworkManagerClient::deviceActiveConnection(const QString &device) const
{
    return pathProperty(device, DeviceInterface, QStringLiteral("ActiveConnection"));
}

QStringList NetworkManagerClient::accessPoints(const QString &device) const
{
    return pathListProperty(device, WirelessInterface, QStringLiteral("AccessPoints"));
}

QString NetworkManagerClient::activeAccessPoint(const QString &device) const
{
    return pathProperty(device, WirelessInterface, QStringLiteral("ActiveAccessPoint"));
}

qint64 NetworkManagerClient::lastScan(const QString &device) const
{
    bool ok = false;
    const qint64 value = property(device, WirelessInterface, QStringLiteral("LastScan")).toLongLong(&ok);
    // NetworkManager itself reports -1 for a device that has never scanned, so an absent value
    // looks the same as that.
    return ok ? value : -1;
}

QByteArray NetworkManagerClient::accessPointSsid(const QString &accessPoint) const
{
    // Kept as bytes, since an SSID need not be valid text in any encoding.
    return property(accessPoint, AccessPointInterface, QStringLiteral("Ssid")).toByteArray();
}

int NetworkManagerClient::accessPointStrength(const QString &accessPoint) const
{
    return property(accessPoint, AccessPointInterface, QStringLiteral("Strength")).toInt();
}

// Gives 0 for an access point that has left the mirror, the same as for one without WPA flags. The
// RSN flags below behave alike, so check that the access point still exists before reading 0 as an
// open network.
quint32 NetworkManagerClient::accessPointWpaFlags(const QString &accessPoint) const
{
    return property(accessPoint, AccessPointInterface, QStringLiteral("WpaFlags")).toUInt();
}

quint32 NetworkManagerClient::accessPointRsnFlags(const QString &accessPoint) const
{
    return property(accessPoint, AccessPointInterface, QStringLiteral("RsnFlags")).toUInt();
}

QStringList NetworkManagerClient::settingsConnections() const
{
    return pathListProperty(SettingsPath, SettingsInterface, QStringLiteral("Connections"));
}

quint32 NetworkManagerClient::activeConnectionState(const QString &active) const
{
    return property(active, ActiveInterface, QStringLiteral("State")).toUInt();
}

QString NetworkManagerClient::activeConnectionConnection(const QString &active) const
{
    return pathProperty(active, ActiveInterface, QStringLiteral("Connection"));
}

QString NetworkManagerClient::activeConnectionIp4Config(const QString &active) const
{
    return pathProperty(active, ActiveInterface, QStringLiteral("Ip4Config"));
}

QVariantList NetworkManagerClient::ip4AddressData(const QString &ip4Config) const
{
    // Each entry is a map describing one address, with keys such as "address" and "prefix".
    return property(ip4Config, IP4ConfigInterface, QStringLiteral("AddressData")).toList();
}

// ---- methods

void NetworkManagerClient::callDaemon(const QString &path, const QString &interface, const QString &method,
                                      const QVariantList &args, const QString &expectedSignature, QObject *context,
                                      std::function<void(const Reply<QDBusMessage> &)> done)
{
    // Addressed to the well-known name and not to m_owner, so a call does not depend on the mirror
    // being loaded.
    QDBusMessage call = QDBusMessage::createMethodCall(Service, path, interface, method);
    call.setArguments(args);
    // With no context given, the client itself stands in as the callback's context.
    busCall(m_bus, call, expectedSignature, context ? context : this, std::move(done), unexpectedReply);
}

namespace {

// Adapts a callback for methods that return nothing; the true in a success carries no further
// information.
std::function<void(const Reply<QDBusMessage> &)> doneWithoutValue(std::function<void(const Reply<bool> &)> done)
{
    return [done = std::move(done)](const Reply<QDBusMessage> &reply) {
        done(reply.ok ? Reply<bool>::success(true) : Reply<bool>::failure(reply.error));
    };
}

std::function<void(const Reply<QDBusMessage> &)> doneWithPath(std::function<void(const Reply<QString> &)> done)
{
    return [done = std::move(done)](const Reply<QDBusMessage> &reply) {
        // The first argument is read only on success, since a failed reply need not have one.
        done(reply.ok ? Reply<QString>::success(plainDBusValue(reply.value.arguments().constFirst()).toString())
                      : Reply<QString>::failure(reply.error));
    };
}

} // namespace

void NetworkManagerClient::disconnectDevice(const QString &device, QObject *context,
                                            std::function<void(const Reply<bool> &)> done)
{
    callDaemon(device, DeviceInterface, QStringLiteral("Disconnect"), {}, QString(), context,
         doneWithoutValue(std::move(done)));
}

void NetworkManagerClient::requestScan(const QString &device, QObject *context,
                                       std::function<void(const Reply<bool> &)> done)
{
    // The method requires an options map, so an empty one is sent. Success means that the scan was
    // accepted, not that it has finished; a change in lastScan() shows that.
    callDaemon(device, WirelessInterface, QStringLiteral("RequestScan"), {QVariantMap()}, QString(), context,
         doneWithoutValue(std::move(done)));
}

void NetworkManagerClient::getSettings(const QString &connection, QObject *context,
                                       std::function<void(const Reply<QVariantMap> &)> done)
{
    callDaemon(connection, ConnectionInterface, QStringLiteral("GetSettings"), {}, QStringLiteral("a{sa{sv}}"), context,
         [done = std::move(done)](const Reply<QDBusMessage> &reply) {
             // The map is nested: the outer keys are setting groups, and each value is a map of
             // that group's settings. NetworkManager leaves secrets out of this reply.
             done(reply.ok ? Reply<QVariantMap>::success(plainDBusValue(reply.value.arguments().constFirst()).toMap())
                           : Reply<QVariantMap>::failure(reply.error));
         });
}

void NetworkManagerClient::deleteConnection(const QString &connection, QObject *context,
                                            std::function<void(const Reply<bool> &)> done)
{
    // The mirror is not touched here; the connection leaves it when the daemon's signals report
    // the removal.
    callDaemon(connection, ConnectionInterface, QStringLiteral("Delete"), {}, QString(), context,
         doneWithoutValue(std::move(done)));
}

// Stores a new connection and hands back its object path. It is not activated by this, so pass the
// path to activateConnection() for that.
void NetworkManagerClient::addConnection(const ConnectionSettings &settings, QObject *context,
                                         std::function<void(const Reply<QString> &)> done)
{
    callDaemon(SettingsPath, SettingsInterface, QStringLiteral("AddConnection"), {QVariant::fromValue(settings)},
         QStringLiteral("o"), context, doneWithPath(std::move(done)));
}

// Hands back the path of the new active connection, not of the stored one. The reply comes before
// the link is up, so progress has to be followed through activeConnectionState(). Empty arguments
// are sent as "/", which for the device or the specific object leaves the choice to
// NetworkManager.
void NetworkManagerClient::activateConnection(const QString &connection, const QString &device,
                                              const QString &specificObject, QObject *context,
                                              std::function<void(const Reply<QString> &)> done)
{
    callDaemon(ManagerPath, ManagerInterface, QStringLiteral("ActivateConnection"),
         {QVariant::fromValue(pathArgument(connection)), QVariant::fromValue(pathArgument(device)),
          QVariant::fromValue(pathArgument(specificObject))},
         QStringLiteral("o"), context, doneWithPath(std::move(done)));
}
