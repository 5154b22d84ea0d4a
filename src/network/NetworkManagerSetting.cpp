// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/NetworkManagerSetting.h"

#include "bus/DBusValues.h"

#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDebug>
#include <QStringDecoder>
#include <QUuid>

namespace {

// Turns a Wi-Fi profile into the nested group, key and value dictionary that NetworkManager
// exchanges over D-Bus, and back. Writing starts at a NetworkManagerSetting constructor; ser()
// gathers the entries of each part into a ConnectionSettings, which operator<< then marshals as
// a{sa{sv}}. Reading takes a QVariantMap through groupOf() and the de() of each part, and the
// first failure ends the read with its reason passed up unchanged. Both directions share the group
// names below, so a name changed here changes for writer and reader together.
const QString kConnection = QStringLiteral("connection");
const QString kWireless = QStringLiteral("802-11-wireless");
const QString kSecurity = QStringLiteral("802-11-wireless-security");
const QString kIPv4 = QStringLiteral("ipv4");
const QString kIPv6 = QStringLiteral("ipv6");
const QString kPsk = QStringLiteral("psk");

// A required value as text; fails with the reason when the key is missing.
Reply<QString> requiredText(const QVariantMap &group, const QString &groupName, const QString &key)
{
    const auto it = group.constFind(key);
    if (it == group.constEnd())
        return Reply<QString>::failure(QStringLiteral("missing \"%1\" in \"%2\"").arg(key, groupName));
    // Only a missing key fails; a value with no text form passes as an empty string.
    return Reply<QString>::success(it->toString());
}

// A missing key is no error here: nullopt keeps "not set" apart from "set to empty text", and
// ser() later relies on that difference.
std::optional<QString> optionalText(const QVariantMap &group, const QString &key)
{
    const auto it = group.constFind(key);
    if (it == group.constEnd())
        return std::nullopt;
    return it->toString();
}

// A group of the dictionary; variants inside it unwrapped whatever form the caller had them in.
std::optional<QVariantMap> groupOf(const QVariantMap &settings, const QString &name)
{
    const auto it = settings.constFind(name);
    if (it == settings.constEnd())
        return std::nullopt;
    // A value that is not a map turns into an empty one, so for a required group the failure shows
    // up as a missing key in that group's de(), not as a missing group.
    return plainDBusValue(*it).toMap();
}

} // namespace

QString networkName(const QByteArray &ssid)
{
    if (ssid.isEmpty())
        return QStringLiteral("hidden");
    // Stateless: a leading byte-order mark stays part of the name.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Being stateless also covers a name cut inside a character: the bytes 43 61 66 C3 give "Caf"
    // and U+FFFD, where a stateful decoder would hold back the last byte for a next call.
    return utf8(ssid);
}

// ---- ConnectionSettings

void ConnectionSettings::setGroup(const QString &name, const Group &entries)
{
    for (auto &group : m_groups) {
        if (group.first == name) {
            // The whole group is replaced, not merged, and keeps its old position. This also keeps
            // group names unique, which the lookups below depend on.
            group.second = entries;
            return;
        }
    }
    m_groups.append({name, entries});
}

QStringList ConnectionSettings::groups() const
{
    QStringList names;
    for (const auto &group : m_groups)
        names.append(group.first);
    return names;
}

// An unknown group gives an empty list, the same answer as a group without entries; use groups()
// to tell them apart.
QStringList ConnectionSettings::keys(const QString &group) const
{
    QStringList names;
    for (const auto &g : m_groups) {
        if (g.first == group) {
            for (const auto &entry : g.second)
                names.append(entry.first);
        }
    }
    return names;
}

// Returns an invalid QVariant when the group or key is unknown. setGroup() does not check for
// repeated keys; the first entry with the key wins here.
QVariant ConnectionSettings::value(const QString &group, const QString &key) const
{
    for (const auto &g : m_groups) {
        if (g.first != group)
            continue;
        for (const auto &entry : g.second) {
            if (entry.first == key)
                return entry.second;
        }
    }
    return {};
}

// QVariantMap sorts by key, so the written order is lost in this form; only the marshalling
// operator sends groups and keys in their stored order.
QVariantMap ConnectionSettings::toVariantMap() const
{
    QVariantMap map;
    for (const auto &group : m_groups) {
        QVariantMap entries;
        for (const auto &entry : group.second)
            entries.insert(entry.first, entry.second);
        map.insert(group.first, entries);
    }
    return map;
}

void ConnectionSettings::registerDBusType()
{
    // The static initialiser runs once, so repeated calls are harmless. Registration has to come
    // before a ConnectionSettings is passed as a call argument, since QtDBus cannot marshal a type
    // it does not know.
    static const bool registered = [] {
        qDBusRegisterMetaType<ConnectionSettings>();
        return true;
    }();
    Q_UNUSED(registered);
}

QDBusArgument &operator<<(QDBusArgument &argument, const ConnectionSettings &settings)
{
    argument.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QVariantMap>());
    for (const QString &group : settings.groups()) {
        argument.beginMapEntry();
        argument << group;
        // Opened even when the group has no entries, so an empty group still reaches the bus as an
        // empty a{sv}.
        argument.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QDBusVariant>());
        for (const QString &key : settings.keys(group)) {
            argument.beginMapEntry();
            // The QDBusVariant wrapper makes each value travel as a variant; a bare string or byte
            // array would not match the value type declared for the inner map.
            argument << key << QDBusVariant(settings.value(group, key));
            argument.endMapEntry();
        }
        argument.endMap();
        argument.endMapEntry();
    }
    argument.endMap();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ConnectionSettings &settings)
{
    settings = {};
    // Going through a QVariantMap means groups and keys come back sorted by name, not in wire
    // order. A connection group written as type, uuid, id reads back as id, type, uuid, and
    // operator== compares order, so the two are not equal.
    const QVariantMap map = plainDBusValue(argument).toMap();
    for (auto group = map.cbegin(); group != map.cend(); ++group) {
        ConnectionSettings::Group entries;
        const QVariantMap values = group->toMap();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            entries.append({it.key(), it.value()});
        settings.setGroup(group.key(), entries);
    }
    return argument;
}

QDebug operator<<(QDebug debug, const ConnectionSettings &settings)
{
    // Restores the caller's spacing and quoting settings on return, since nospace() changes the
    // shared stream.
    QDebugStateSaver saver(debug);
    debug.nospace() << "ConnectionSettings(";
    for (const QString &group : settings.groups()) {
        debug << group << ": {";
        for (const QString &key : settings.keys(group)) {
            debug << key << ": ";
            // The mask goes by key name alone, in whichever group it occurs. A secret stored under
            // another key needs its own test here.
            if (key == kPsk)
                debug << "<hidden>";
            else
                debug << settings.value(group, key);
            debug << "; ";
        }
        debug << "} ";
    }
    debug << ")";
    return debug;
}

// ---- groups

ConnectionSettings::Group NetworkManagerSettingConnection::ser() const
{
    return {{QStringLiteral("type"), type}, {QStringLiteral("uuid"), uuid}, {QStringLiteral("id"), id}};
}

Reply<NetworkManagerSettingConnection> NetworkManagerSettingConnection::de(const QVariantMap &group)
{
    NetworkManagerSettingConnection c;
    // Each key is paired with the member it fills, and they are checked in this order: a group
    // holding only "id" fails with: missing "type" in "connection".
    for (const auto &[key, out] : {std::pair{QStringLiteral("id"), &c.id}, std::pair{QStringLiteral("type"), &c.type},
                                   std::pair{QStringLiteral("uuid"), &c.uuid}}) {
        const Reply<QString> text = requiredText(group, kConnection, key);
        if (!text.ok)
            return Reply<NetworkManagerSettingConnection>::failure(text.error);
        *out = text.value;
    }
    return Reply<NetworkManagerSettingConnection>::success(c);
}

ConnectionSettings::Group NetworkManagerSettingWireless::ser() const
{
    // The raw bytes are sent, not the ssid text, because the text may already have U+FFFD in place
    // of bytes that were not UTF-8.
    return {{QStringLiteral("ssid"), ssidBytes}, {QStringLiteral("mode"), mode}};
}

Reply<NetworkManagerSettingWireless> NetworkManagerSettingWireless::de(const QVariantMap &group)
{
    using Result = Reply<NetworkManagerSettingWireless>;
    NetworkManagerSettingWireless w;
    const auto ssid = group.constFind(QStringLiteral("ssid"));
    if (ssid == group.constEnd())
        return Result::failure(QStringLiteral("missing \"ssid\" in \"802-11-wireless\""));
    // The type is checked first because toByteArray() would quietly convert a text value as well.
    if (ssid->userType() != QMetaType::QByteArray)
        return Result::failure(QStringLiteral("\"ssid\" is not a byte array"));
    // Other tools (and access points) use SSIDs that are not UTF-8; the bytes name the network.
    w.ssidBytes = ssid->toByteArray();
    // Derived from the bytes, as in the constructor, so that ssid and ssidBytes cannot disagree
    // after a read.
    w.ssid = networkName(w.ssidBytes);
    const Reply<QString> mode = requiredText(group, kWireless, QStringLiteral("mode"));
    if (!mode.ok)
        return Result::failure(mode.error);
    w.mode = mode.value;
    return Result::success(w);
}

// Unset optional keys are left out rather than sent empty, while psk is written every time. A
// profile that came from de() therefore carries the placeholder "?" in its output.
ConnectionSettings::Group NetworkManagerSettingSecurity::ser() const
{
    ConnectionSettings::Group entries;
    if (keyMgmt)
        entries.append({QStringLiteral("key-mgmt"), *keyMgmt});
    if (authAlg)
        entries.append({QStringLiteral("auth-alg"), *authAlg});
    entries.append({kPsk, psk});
    return entries;
}

// Has no failing path: both keys are optional. NetworkManagerSetting::de() relies on this when it
// takes the value without testing ok.
Reply<NetworkManagerSettingSecurity> NetworkManagerSettingSecurity::de(const QVariantMap &group)
{
    NetworkManagerSettingSecurity s;
    s.keyMgmt = optionalText(group, QStringLiteral("key-mgmt"));
    s.authAlg = optionalText(group, QStringLiteral("auth-alg"));
    s.psk = QStringLiteral("?");
    return Reply<NetworkManagerSettingSecurity>::success(s);
}

ConnectionSettings::Group NetworkManagerSettingIPv4::ser() const
{
    return {{QStringLiteral("method"), method}};
}

Reply<NetworkManagerSettingIPv4> NetworkManagerSettingIPv4::de(const QVariantMap &group)
{
    const Reply<QString> method = requiredText(group, kIPv4, QStringLiteral("method"));
    if (!method.ok)
        return Reply<NetworkManagerSettingIPv4>::failure(method.error);
    return Reply<NetworkManagerSettingIPv4>::success({method.value});
}

ConnectionSettings::Group NetworkManagerSettingIPv6::ser() const
{
    return {{QStringLiteral("method"), method}};
}

Reply<NetworkManagerSettingIPv6> NetworkManagerSettingIPv6::de(const QVariantMap &group)
{
    const Reply<QString> method = requiredText(group, kIPv6, QStringLiteral("method"));
    if (!method.ok)
        return Reply<NetworkManagerSettingIPv6>::failure(method.error);
    return Reply<NetworkManagerSettingIPv6>::success({method.value});
}

// ---- the whole profile

NetworkManagerSetting::NetworkManagerSetting(const QByteArray &ssid)
{
    connection.id = networkName(ssid);
    connection.type = QStringLiteral("802-11-wireless");
    // QUuid's default text form has braces around it; this one is the plain 36-character form.
    // Each construction gets a new uuid, so two profiles for the same SSID share an id but stay
    // distinct.
    connection.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    wireless.ssid = connection.id;
    wireless.ssidBytes = ssid;
    wireless.mode = QStringLiteral("infrastructure");
    ipv4.method = QStringLiteral("auto");
    ipv6.method = QStringLiteral("auto");
}

// Delegates to the open profile and then adds the security group, so both kinds differ in nothing
// else.
NetworkManagerSetting::NetworkManagerSetting(const QByteArray &ssid, const QString &password)
    : NetworkManagerSetting(ssid)
{
    security = NetworkManagerSettingSecurity{QStringLiteral("wpa-psk"), QStringLiteral("open"), password};
}

NetworkManagerSetting NetworkManagerSetting::unprotected(const QByteArray &ssid)
{
    return NetworkManagerSetting(ssid);
}

// The order of these calls is the order of the groups on the bus. The security group comes last
// and only when set; its absence is what marks an open network.
ConnectionSettings NetworkManagerSetting::ser() const
{
    ConnectionSettings settings;
    settings.setGroup(kConnection, connection.ser());
    settings.setGroup(kWireless, wireless.ser());
    settings.setGroup(kIPv4, ipv4.ser());
    settings.setGroup(kIPv6, ipv6.ser());
    if (security)
        settings.setGroup(kSecurity, security->ser());
    return settings;
}

Reply<NetworkManagerSetting> NetworkManagerSetting::de(const QVariantMap &settings)
{
    using Result = Reply<NetworkManagerSetting>;
    NetworkManagerSetting setting;
    const auto connectionGroup = groupOf(settings, kConnection);
    const auto wirelessGroup = groupOf(settings, kWireless);
    const auto ipv4Group = groupOf(settings, kIPv4);
    const auto ipv6Group = groupOf(settings, kIPv6);
    for (const auto &[group, name] : {std::pair{&connectionGroup, kConnection}, std::pair{&wirelessGroup, kWireless},
                                      std::pair{&ipv4Group, kIPv4}, std::pair{&ipv6Group, kIPv6}}) {
        // This tests the optional, not the map inside: a group that is present but empty passes
        // and fails below with its first missing key. The loop must stay ahead of the dereferences
        // that follow, which need all four groups to be there.
        if (!*group)
            return Result::failure(QStringLiteral("missing group \"%1\"").arg(name));
    }
    const auto c = NetworkManagerSettingConnection::de(*connectionGroup);
    if (!c.ok)
        return Result::failure(c.error);
    const auto w = NetworkManagerSettingWireless::de(*wirelessGroup);
    if (!w.ok)
        return Result::failure(w.error);
    const auto v4 = NetworkManagerSettingIPv4::de(*ipv4Group);
    if (!v4.ok)
        return Result::failure(v4.error);
    const auto v6 = NetworkManagerSettingIPv6::de(*ipv6Group);
    if (!v6.ok)
        return Result::failure(v6.error);
    // A missing security group is not a failure; security stays unset and the profile reads as
    // open.
    if (const auto securityGroup = groupOf(settings, kSecurity))
        setting.security = NetworkManagerSettingSecurity::de(*securityGroup).value;
    setting.connection = c.value;
    setting.wireless = w.value;
    setting.ipv4 = v4.value;
    setting.ipv6 = v6.value;
    return Result::success(std::move(setting));
}

QDebug operator<<(QDebug debug, const NetworkManagerSetting &setting)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "NetworkManagerSetting(id: " << setting.connection.id << ", uuid: " << setting.connection.uuid
                    << ", ssid: " << setting.wireless.ssid << ", security: ";
    if (setting.security) {
        debug << setting.security->keyMgmt.value_or(QStringLiteral("<none>")) << " psk <hidden>";
    } else {
        debug << "none";
    }
    debug << ")";
    return debug;
}
