// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Reply.h"

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>

class QDebug;

// A NetworkManager connection settings dictionary (a{sa{sv}}: group → key → value) that keeps
// groups and keys in the order they were written. Values are plain Qt values; a QByteArray
// travels as `ay`, a QString as `s`.
class ConnectionSettings
{
public:
    using Group = QList<std::pair<QString, QVariant>>;

    // Appends the group, or replaces the one of that name.
    void setGroup(const QString &name, const Group &entries);

    QStringList groups() const;
    QStringList keys(const QString &group) const;
    QVariant value(const QString &group, const QString &key) const;

    // Nested QVariantMap (group → QVariantMap), the form GetSettings answers in.
    QVariantMap toVariantMap() const;

    // Registers the type with QtDBus so it can be passed as a method argument.
    static void registerDBusType();

    friend bool operator==(const ConnectionSettings &a, const ConnectionSettings &b)
    {
        return a.m_groups == b.m_groups;
    }

private:
    QList<std::pair<QString, Group>> m_groups;
};

Q_DECLARE_METATYPE(ConnectionSettings)

QDBusArgument &operator<<(QDBusArgument &argument, const ConnectionSettings &settings);
const QDBusArgument &operator>>(const QDBusArgument &argument, ConnectionSettings &settings);
// The debug form shows "psk" values masked.
QDebug operator<<(QDebug debug, const ConnectionSettings &settings);

// The name a network is shown and known by: its SSID bytes as UTF-8, an invalid sequence as
// U+FFFD; an empty SSID (a hidden network) is "hidden".
QString networkName(const QByteArray &ssid);

struct NetworkManagerSettingConnection
{
    QString id;
    QString type;
    QString uuid;

    ConnectionSettings::Group ser() const;
    static Reply<NetworkManagerSettingConnection> de(const QVariantMap &group);
};

struct NetworkManagerSettingWireless
{
    QString ssid;          // the network name: networkName(ssidBytes)
    QByteArray ssidBytes;  // the SSID as the access point sends it; what goes on the bus
    QString mode;

    ConnectionSettings::Group ser() const;
    static Reply<NetworkManagerSettingWireless> de(const QVariantMap &group);
};

struct NetworkManagerSettingSecurity
{
    std::optional<QString> keyMgmt;
    std::optional<QString> authAlg;
    QString psk; // the pre-shared key: a secret, never printed

    ConnectionSettings::Group ser() const;
    // NetworkManager returns no secrets, so psk reads as the placeholder "?".
    static Reply<NetworkManagerSettingSecurity> de(const QVariantMap &group);
};

struct NetworkManagerSettingIPv4
{
    QString method;

    ConnectionSettings::Group ser() const;
    static Reply<NetworkManagerSettingIPv4> de(const QVariantMap &group);
};

struct NetworkManagerSettingIPv6
{
    QString method;

    ConnectionSettings::Group ser() const;
    static Reply<NetworkManagerSettingIPv6> de(const QVariantMap &group);
};

// A Wi-Fi connection profile as the shell writes it for AddConnection and reads it from
// GetSettings. The pre-shared key lives here only between the password entry and AddConnection.
class NetworkManagerSetting
{
public:
    // A WPA/WPA2 personal profile; the password is taken as typed, unchecked. The SSID bytes (as
    // the access point sends them) travel as they are.
    NetworkManagerSetting(const QByteArray &ssid, const QString &password);
    // An open profile: no security group.
    static NetworkManagerSetting unprotected(const QByteArray &ssid);

    ConnectionSettings ser() const;

    // Reads a GetSettings dictionary (group → key → plain value). Fails, with the reason, when a
    // required group or key is missing or the ssid is not a byte array. An SSID that is not UTF-8
    // is read: its bytes are kept, its name shows the invalid bytes as U+FFFD.
    static Reply<NetworkManagerSetting> de(const QVariantMap &settings);

    NetworkManagerSettingConnection connection;
    NetworkManagerSettingWireless wireless;
    std::optional<NetworkManagerSettingSecurity> security;
    NetworkManagerSettingIPv4 ipv4;
    NetworkManagerSettingIPv6 ipv6;

private:
    friend struct Reply<NetworkManagerSetting>; // a failed read holds an empty profile
    NetworkManagerSetting() = default;
    explicit NetworkManagerSetting(const QByteArray &ssid);
};

// The debug form shows the pre-shared key masked.
QDebug operator<<(QDebug debug, const NetworkManagerSetting &setting);
