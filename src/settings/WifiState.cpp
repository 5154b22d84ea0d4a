#include "WifiState.h"

#include "controls/TransientMessages.h"
#include "network/NetworkManagerClient.h"
#include "network/NetworkManagerSetting.h"

#include <algorithm>
#include <memory>

namespace {

using NM = NetworkManagerClient;

QVariantMap detailRow(const QString &label, const QString &icon, const QVariant &value)
{
    return {{QStringLiteral("first"), label},
            {QStringLiteral("second"), QVariantMap{{QStringLiteral("first"), icon}, {QStringLiteral("second"), value}}}};
}

// Overwrites a secret's characters before letting it go. Shared copies elsewhere are not ours
// to wipe; this only keeps our own buffer from lingering with the text in it.
void wipe(QString &secret)
{
    if (!secret.isEmpty() && !secret.isDetached())
        secret.detach();
    std::fill(secret.begin(), secret.end(), QChar(u'\0'));
    secret.clear();
    secret.squeeze();
}

} // namespace

WifiState::WifiState(QObject *parent)
    : QObject(parent)
{
    m_watcher.setInterval(watcherIntervalMs);
    m_scanLoop.setInterval(scanIntervalMs);
    QObject::connect(&m_watcher, &QTimer::timeout, this, &WifiState::watch);
    QObject::connect(&m_scanLoop, &QTimer::timeout, this, &WifiState::scanLoop);
}

WifiState::~WifiState() = default;

WifiState::View WifiState::view() const
{
    if (!m_hasWireless)
        return Unavailable;
    return m_paired ? Paired : Lists;
}

void WifiState::setMenuIndex(int index)
{
    index = std::clamp(index, 0, 1);
    if (index == m_menuIndex)
        return;
    m_menuIndex = index;
    emit menuIndexChanged();
}

QVariantList WifiState::availableNetworks() const
{
    QVariantList rows;
    rows.reserve(m_availableNetworks.size());
    for (const Network &n : m_availableNetworks)
        rows.append(QVariantMap{{QStringLiteral("name"), n.name},
                                {QStringLiteral("strength"), n.strength},
                                {QStringLiteral("secured"), n.secured}});
    return rows;
}

QVariantList WifiState::pairedRows() const
{
    if (!m_paired)
        return {};
    const bool open = m_paired->security == QLatin1String("None");
    return {detailRow(QStringLiteral("Signals"), QStringLiteral("\ue1d8"), m_paired->strength),
            detailRow(QStringLiteral("Security"), open ? QStringLiteral("\ue9d4") : QStringLiteral("\ue9e0"),
                      m_paired->security),
            detailRow(QStringLiteral("Ip"), QStringLiteral("\ue80b"), m_paired->address)};
}

QString WifiState::networkName(const QByteArray &ssid)
{
    // fromUtf8 turns every invalid sequence into U+FFFD instead of failing.
    return ssid.isEmpty() ? QStringLiteral("hidden") : QString::fromUtf8(ssid);
}

bool WifiState::isSecured(quint32 wpaFlags, quint32 rsnFlags)
{
    constexpr quint32 securityBits = 0x1FFF; // 0x1 … 0x1000
    return ((wpaFlags | rsnFlags) & securityBits) != 0;
}

void WifiState::start()
{
    if (m_started)
        return;
    m_started = true;
    NM &nm = nmClient();
    m_device = nm.firstWirelessDevice();
    m_hasWireless = !m_device.isEmpty();
    if (m_hasWireless) {
        emit viewChanged();
        const QString active = nm.deviceActiveConnection(m_device);
        if (!active.isEmpty() && nm.deviceState(m_device) == NM::DeviceStateActivated
            && nm.activeConnectionState(active) == NM::ActiveStateActivated)
            setPairedNetwork(active);
    }
    m_watcher.start();
    m_scanLoop.start();
    emit pollingChanged();
}

void WifiState::stop()
{
    if (!m_watcher.isActive() && !m_scanLoop.isActive())
        return;
    m_watcher.stop();
    m_scanLoop.stop();
    emit pollingChanged();
}

// ---- polling

void WifiState::watch()
{
    if (!m_hasWireless)
        return;
    const NM &nm = nmClient();
    const quint32 state = nm.deviceState(m_device);
    if (state != m_lastDeviceState) {
        m_lastDeviceState = state;
        if (state == NM::DeviceStateNeedAuth)
            reEnterPassword();
        return;
    }
    if (state != NM::DeviceStateActivated)
        return;
    const QString active = nm.deviceActiveConnection(m_device);
    if (!active.isEmpty() && active != m_activeConnection
        && nm.activeConnectionState(active) == NM::ActiveStateActivated)
        setPairedNetwork(active);
}

void WifiState::scanLoop()
{
    loadSavedNetworks();
    if (!m_hasWireless)
        return;
    NM &nm = nmClient();
    if (m_disconnecting && nm.deviceActiveConnection(m_device).isEmpty()) {
        m_disconnecting = false;
        m_activeConnection.clear();
        m_paired.reset();
        emit markersChanged();
        emit pairedChanged();
        emit viewChanged();
    }
    if (m_paired)
        return;
    const qint64 lastScan = nm.lastScan(m_device);
    // No scan has completed since the last request: asking again would only restart it.
    if (m_lastScan && lastScan != -1 && *m_lastScan >= lastScan)
        return;
    m_lastScan = lastScan;
    nm.requestScan(m_device, this, [this](const Reply<bool> &reply) {
        if (reply.ok)
            refreshAccessPoints();
    });
}

void WifiState::refreshAccessPoints()
{
    const NM &nm = nmClient();
    QList<std::pair<QString, Network>> found;
    for (const QString &ap : nm.accessPoints(m_device))
        found.append({ap, Network{networkName(nm.accessPointSsid(ap)), nm.accessPointStrength(ap),
                                  isSecured(nm.accessPointWpaFlags(ap), nm.accessPointRsnFlags(ap))}});
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.second.strength > b.second.strength; });
    QStringList accessPoints;
    QList<Network> networks;
    for (const auto &[ap, network] : found) {
        accessPoints.append(ap);
        networks.append(network);
    }
    m_accessPoints = accessPoints;
    if (networks == m_availableNetworks)
        return;
    m_availableNetworks = networks;
    emit availableNetworksChanged();
}

void WifiState::loadSavedNetworks()
{
    NM &nm = nmClient();
    m_savedConnections.clear();
    const quint64 generation = ++m_savedGeneration;

    struct Run {
        QList<std::optional<QString>> rows;
        qsizetype pending = 0;
        bool failed = false;
    };
    const QStringList profiles = nm.settingsConnections();
    auto run = std::make_shared<Run>();
    run->rows.resize(profiles.size());
    run->pending = profiles.size();

    auto finish = [this, run, generation] {
        // A newer run has started meanwhile: its rows are the fresher ones.
        if (run->failed || generation != m_savedGeneration)
            return;
        QStringList rows;
        for (const auto &row : run->rows)
            if (row)
                rows.append(*row);
        if (rows == m_savedNetworks)
            return;
        m_savedNetworks = rows;
        emit savedNetworksChanged();
    };
    if (profiles.isEmpty()) {
        finish();
        return;
    }
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        const QString profile = profiles.at(i);
        nm.getSettings(profile, this, [this, run, i, profile, finish](const Reply<QVariantMap> &reply) {
            if (!reply.ok) {
                run->failed = true;
            } else {
                const QVariantMap connection = reply.value.value(QStringLiteral("connection")).toMap();
                const QVariant type = connection.value(QStringLiteral("type"));
                if (type.userType() == QMetaType::QString && type.toString() == QLatin1String("802-11-wireless")) {
                    if (const auto setting = NetworkManagerSetting::de(reply.value)) {
                        m_savedConnections.insert(setting->wireless.ssid, profile);
                        run->rows[i] = setting->wireless.ssid;
                    } else {
                        run->failed = true;
                    }
                }
            }
            if (--run->pending == 0)
                finish();
        });
    }
}

void WifiState::setPairedNetwork(const QString &activeConnection)
{
    NM &nm = nmClient();
    const QString profile = nm.activeConnectionConnection(activeConnection);
    nm.getSettings(profile, this, [this, activeConnection](const Reply<QVariantMap> &reply) {
        if (!reply.ok)
            return;
        const NM &nm = nmClient();
        const QVariantList addresses = nm.ip4AddressData(nm.activeConnectionIp4Config(activeConnection));
        if (addresses.isEmpty())
            return;
        const QVariant address = addresses.constFirst().toMap().value(QStringLiteral("address"));
        if (address.userType() != QMetaType::QString)
            return;
        const auto setting = NetworkManagerSetting::de(reply.value);
        if (!setting)
            return;
        const QString accessPoint = nm.activeAccessPoint(m_device);
        if (accessPoint.isEmpty())
            return;
        QString security = QStringLiteral("None");
        if (setting->security) {
            if (!setting->security->keyMgmt)
                return;
            security = *setting->security->keyMgmt;
        }
        m_activeConnection = activeConnection;
        if (m_paired && m_paired->name == setting->wireless.ssid)
            return;
        m_connectingSsid.reset();
        m_paired = PairedNetwork{setting->wireless.ssid, nm.accessPointStrength(accessPoint), security,
                                 address.toString()};
        emit markersChanged();
        emit pairedChanged();
        emit viewChanged();
    });
}

// ---- joining

void WifiState::selectAvailable(int index)
{
    if (m_connectingSsid || index < 0 || index >= m_availableNetworks.size() || index >= m_accessPoints.size())
        return;
    const Network network = m_availableNetworks.at(index);
    const QString accessPoint = m_accessPoints.at(index);
    setConnectingSsid(network.name);
    if (m_savedConnections.contains(network.name)) {
        connect(network.name, accessPoint, true);
    } else if (!network.secured) {
        connect(network.name, accessPoint);
    } else {
        m_pendingJoin = PendingJoin{network.name, accessPoint, true};
        emit passwordRequested(network.name, false);
    }
}

void WifiState::submitPassword(QString password)
{
    if (!m_pendingJoin) {
        wipe(password);
        return;
    }
    const PendingJoin join = *m_pendingJoin;
    m_pendingJoin.reset();
    emit passwordSheetDone();
    connect(join.ssid, join.accessPoint, false, std::move(password));
    wipe(password);
}

void WifiState::cancelPassword()
{
    if (!m_pendingJoin)
        return;
    const bool fromList = m_pendingJoin->fromList;
    m_pendingJoin.reset();
    if (fromList)
        setConnectingSsid(std::nullopt);
}

void WifiState::reEnterPassword()
{
    const NM &nm = nmClient();
    const QString accessPoint = nm.activeAccessPoint(m_device);
    if (accessPoint.isEmpty()) {
        setConnectingSsid(std::nullopt);
        return;
    }
    // A list sheet still open is replaced: treat it as cancelled so the list does not stay locked.
    if (m_pendingJoin && m_pendingJoin->fromList)
        setConnectingSsid(std::nullopt);
    // Here an empty SSID stays empty: this names what NetworkManager asks about.
    const QString name = QString::fromUtf8(nm.accessPointSsid(accessPoint));
    m_pendingJoin = PendingJoin{name, accessPoint, false};
    emit passwordRequested(name, true);
}

void WifiState::connect(const QString &ssid, const QString &accessPoint, bool exists, std::optional<QString> password)
{
    if (exists) {
        activate(ssid, m_savedConnections.value(ssid), accessPoint);
        return;
    }
    ConnectionSettings settings = password ? NetworkManagerSetting(ssid, *password).ser()
                                           : NetworkManagerSetting::unprotected(ssid).ser();
    if (password)
        wipe(*password);
    password.reset();
    nmClient().addConnection(settings, this, [this, ssid, accessPoint](const Reply<QString> &reply) {
        if (!reply.ok)
            joinFailed(reply.error);
        else
            activate(ssid, reply.value, accessPoint);
    });
    // The key has gone out with the call; drop the dictionary that carried it.
    settings = ConnectionSettings();
}

void WifiState::activate(const QString &ssid, const QString &profile, const QString &accessPoint)
{
    Q_UNUSED(ssid);
    nmClient().activateConnection(profile, m_device, accessPoint, this, [this](const Reply<QString> &reply) {
        if (!reply.ok)
            joinFailed(reply.error);
    });
}

void WifiState::joinFailed(const QString &error)
{
    TransientMessages::instance().show(error);
    // The user may try again.
    setConnectingSsid(std::nullopt);
}

void WifiState::setConnectingSsid(std::optional<QString> ssid)
{
    if (ssid == m_connectingSsid)
        return;
    m_connectingSsid = std::move(ssid);
    emit markersChanged();
}

void WifiState::setForgettingSsid(std::optional<QString> ssid)
{
    if (ssid == m_forgettingSsid)
        return;
    m_forgettingSsid = std::move(ssid);
    emit markersChanged();
}

// ---- disconnect and forget

void WifiState::disconnect()
{
    if (m_activeConnection.isEmpty() || m_disconnecting)
        return;
    m_disconnecting = true;
    emit markersChanged();
    NM &nm = nmClient();
    if (nm.activeConnectionState(m_activeConnection) == NM::ActiveStateActivated)
        nm.disconnectDevice(m_device, this, [](const Reply<bool> &) {});
}

void WifiState::forgetNetwork(const QString &ssid)
{
    if (m_forgettingSsid)
        return;
    setForgettingSsid(ssid);
    emit forgetRequested(ssid);
}

void WifiState::confirmForget()
{
    if (!m_forgettingSsid)
        return;
    const QString name = *m_forgettingSsid;
    const QString profile = m_savedConnections.take(name);
    if (!profile.isEmpty())
        nmClient().deleteConnection(profile, this, [](const Reply<bool> &) {});
    m_forgettingSsid.reset();
    const bool hadRows = m_savedNetworks.removeAll(name) > 0;
    const bool wasPaired = m_paired.has_value();
    if (wasPaired) {
        m_activeConnection.clear();
        m_paired.reset();
    }
    emit markersChanged();
    if (hadRows)
        emit savedNetworksChanged();
    if (wasPaired) {
        emit pairedChanged();
        emit viewChanged();
    }
}

void WifiState::forgetDialogClosed()
{
    setForgettingSsid(std::nullopt);
}
