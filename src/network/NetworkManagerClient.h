// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bus/HeldSignals.h"
#include "bus/ServiceOwner.h"
#include "core/Reply.h"
#include "network/NetworkManagerSetting.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>

// A local mirror of NetworkManager's objects and properties on a bus connection of its own;
// reads answer from the mirror, only methods go to NetworkManager.
//
// The mirror is loaded with one ObjectManager GetManagedObjects on "/org/freedesktop" and kept
// current from InterfacesAdded, InterfacesRemoved and org.freedesktop.DBus.Properties
// PropertiesChanged, taken only from the current owner of NetworkManager's name (the per-interface
// PropertiesChanged of old NetworkManager versions is not followed: 1.42 no longer sends it).
// When the name loses its owner every object is dropped; when it gets one again the mirror
// reloads.
//
// Values are plain Qt values (see DBusValues.h): object paths are text, and a path that means
// "none" ("/") reads as an empty string. Every asynchronous method delivers its Reply to `done`
// on the event loop, bound to `context`: nothing is delivered once the context is destroyed.
class NetworkManagerClient : public QObject
{
    Q_OBJECT
public:
    static inline const QString Service = QStringLiteral("org.freedesktop.NetworkManager");
    static inline const QString ManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
    static inline const QString SettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
    static inline const QString ManagerInterface = QStringLiteral("org.freedesktop.NetworkManager");
    static inline const QString DeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
    static inline const QString WirelessInterface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
    static inline const QString AccessPointInterface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
    static inline const QString SettingsInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
    static inline const QString ConnectionInterface =
        QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
    static inline const QString ActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
    static inline const QString IP4ConfigInterface = QStringLiteral("org.freedesktop.NetworkManager.IP4Config");

    // NetworkManager's numbers that the shell acts on.
    enum : quint32 {
        DeviceStateUnknown = 0,
        DeviceStateNeedAuth = 60,
        DeviceStateActivated = 100,
        ActiveStateActivated = 2,
    };

    static NetworkManagerClient &instance();

    // Completes once the first load has finished (or failed), or at once when NetworkManager is
    // absent; the mirror then loads when NetworkManager's name gets an owner.
    void connectToDaemon(QObject *context, std::function<void()> done);

    // True while the mirror holds NetworkManager's objects.
    bool isDaemonPresent() const { return !m_owner.isEmpty() && !m_loading; }

    // ---- reads, from the mirror (no bus call)

    // The property's plain value; invalid when the object, interface or property is unknown.
    QVariant property(const QString &path, const QString &interface, const QString &name) const;
    bool hasObject(const QString &path) const { return m_objects.contains(path); }
    bool hasInterface(const QString &path, const QString &interface) const;
    QStringList objectPaths() const { return m_objects.keys(); }

    // Global State: 10, 20 … 70; anything else, or no manager object, reads as 0 (unknown).
    quint32 globalState() const;
    // AllDevices in NetworkManager's order (Devices where a daemon publishes no AllDevices).
    QStringList allDevices() const;
    // The first device that has the wireless interface, empty when none.
    QString firstWirelessDevice() const;
    quint32 deviceState(const QString &device) const;
    QString deviceActiveConnection(const QString &device) const;

    QStringList accessPoints(const QString &device) const;
    QString activeAccessPoint(const QString &device) const;
    // -1 before the first scan, or when the daemon does not publish LastScan.
    qint64 lastScan(const QString &device) const;

    QByteArray accessPointSsid(const QString &accessPoint) const;
    // 0 to 100; 0 when the property is missing.
    int accessPointStrength(const QString &accessPoint) const;
    quint32 accessPointWpaFlags(const QString &accessPoint) const;
    quint32 accessPointRsnFlags(const QString &accessPoint) const;

    // Settings Connections, in NetworkManager's order.
    QStringList settingsConnections() const;

    quint32 activeConnectionState(const QString &active) const;
    QString activeConnectionConnection(const QString &active) const;
    QString activeConnectionIp4Config(const QString &active) const;
    // AddressData: a list of QVariantMap ("address" text, "prefix" number).
    QVariantList ip4AddressData(const QString &ip4Config) const;

    // ---- methods (to NetworkManager, asynchronous)

    void disconnectDevice(const QString &device, QObject *context, std::function<void(const Reply<bool> &)> done);
    // RequestScan with empty options.
    void requestScan(const QString &device, QObject *context, std::function<void(const Reply<bool> &)> done);
    // The profile's dictionary: group → QVariantMap (key → plain value, `ay` as QByteArray).
    void getSettings(const QString &connection, QObject *context, std::function<void(const Reply<QVariantMap> &)> done);
    void deleteConnection(const QString &connection, QObject *context, std::function<void(const Reply<bool> &)> done);
    // Answers the new profile's path.
    void addConnection(const ConnectionSettings &settings, QObject *context,
                       std::function<void(const Reply<QString> &)> done);
    // Answers the active connection's path. An empty device or specific object is sent as "/".
    void activateConnection(const QString &connection, const QString &device, const QString &specificObject,
                            QObject *context, std::function<void(const Reply<QString> &)> done);

signals:
    // Properties of one interface of an object changed (names: the changed property names).
    void propertiesChanged(const QString &path, const QString &interface, const QStringList &names);
    // Objects or interfaces came or went, or the whole mirror was reloaded or dropped.
    void objectsChanged();
    void daemonAppeared();
    void daemonVanished();

private:
    using Properties = QHash<QString, QVariantMap>; // interface → property → value

    explicit NetworkManagerClient(QObject *parent = nullptr);
    void start();
    void subscribe(const QString &owner);
    void unsubscribe();
    void follow(const QString &owner);
    void finishLoad(const Reply<QDBusMessage> &reply);
    void loadFailed(const QString &line);
    void completeFirstLoad();

private slots:
    void onSignal(const QDBusMessage &message);

private:
    void applySignal(const QDBusMessage &message);
    void applyInterfacesAdded(const QString &path, const QVariantMap &interfaces);
    void applyInterfacesRemoved(const QString &path, const QStringList &interfaces);
    void applyPropertiesChanged(const QString &path, const QString &interface, const QVariantMap &changed,
                                const QStringList &invalidated);
    void onOwnerChanged();

    QString pathProperty(const QString &path, const QString &interface, const QString &name) const;
    QStringList pathListProperty(const QString &path, const QString &interface, const QString &name) const;

    // Calls a method of NetworkManager; the reply is checked against expectedSignature.
    void callDaemon(const QString &path, const QString &interface, const QString &method, const QVariantList &args,
                    const QString &expectedSignature, QObject *context,
                    std::function<void(const Reply<QDBusMessage> &)> done);

    QDBusConnection m_bus;
    ServiceOwner m_serviceOwner; // of NetworkManager's name
    bool m_started = false;
    bool m_firstLoadDone = false;
    bool m_loading = false;
    quint64 m_generation = 0;
    QString m_subscribed; // unique name of the NetworkManager whose signals are followed
    QString m_owner;      // the same, once its objects are loaded
    HeldSignals m_queued; // signals received while a load is pending
    QHash<QString, Properties> m_objects;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_connectWaiters;
};

inline NetworkManagerClient &nmClient() { return NetworkManagerClient::instance(); }
