// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/WifiState.h"

#include "controls/TransientMessages.h"
#include "core/Diagnostics.h"
#include "core/Reply.h"
#include "core/StatusRow.h"
#include "network/NetworkManagerClient.h"
#include "network/NetworkManagerSetting.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

using NM = NetworkManagerClient;

// Overwrites a secret's characters before letting it go. Shared copies elsewhere are not ours
// to wipe; this only keeps our own buffer from lingering with the text in it.
void wipe(QString &secret)
{
    // A shared buffer is copied first, so the fill below cannot blank text that another string
    // still reads.
    if (!secret.isEmpty() && !secret.isDetached())
        secret.detach();
    std::fill(secret.begin(), secret.end(), QChar(u'\0'));
    secret.clear();
    secret.squeeze();
}

} // namespace

// Only sets up the timers: they begin to run in start(), which componentComplete() calls. Both
// lists feed one signal, since availableLoading and noSaved each depend on a row count.
WifiState::WifiState(QObject *parent)
    : QObject(parent)
    , m_available(this)
    , m_saved(this)
{
    m_watcher.setInterval(watcherIntervalMs);
    m_scanLoop.setInterval(scanIntervalMs);
    QObject::connect(&m_watcher, &QTimer::timeout, this, &WifiState::watch);
    QObject::connect(&m_scanLoop, &QTimer::timeout, this, &WifiState::scanLoop);
    QObject::connect(&m_available, &KeyedListModel::countChanged, this, &WifiState::listsFilledChanged);
    QObject::connect(&m_saved, &KeyedListModel::countChanged, this, &WifiState::listsFilledChanged);
}

WifiState::~WifiState() = default;

WifiState::View WifiState::view() const
{
    // Without a wireless device nothing else counts; with one, a connected network takes the place
    // of the lists.
    if (!m_hasWireless)
        return Unavailable;
    return m_paired ? Paired : Lists;
}

void WifiState::setMenuIndex(int index)
{
    // Clamped before the comparison: 5 becomes 1, and when 1 is already selected no signal goes
    // out.
    index = std::clamp(index, 0, 1);
    if (index == m_menuIndex)
        return;
    m_menuIndex = index;
    emit menuIndexChanged();
}

QString WifiState::connectingSsid() const
{
    return m_connectingSsid ? networkName(*m_connectingSsid) : QString();
}

QString WifiState::forgettingSsid() const
{
    return m_forgettingSsid ? networkName(*m_forgettingSsid) : QString();
}

QVariantList WifiState::pairedRows() const
{
    if (!m_paired)
        return {};
    // "None" is the text setPairedNetwork() stores for a profile without a security section; here
    // it also picks the glyph.
    const bool open = m_paired->security == QLatin1String("None");
    return {statusRow(QStringLiteral("Signals"), QStringLiteral("\ue1d8"), m_paired->strength),
            statusRow(QStringLiteral("Security"), open ? QStringLiteral("\ue9d4") : QStringLiteral("\ue9e0"),
                      m_paired->security),
            statusRow(QStringLiteral("Ip"), QStringLiteral("\ue80b"), m_paired->address)};
}

bool WifiState::isSecured(quint32 wpaFlags, quint32 rsnFlags)
{
    // Flags 0x0 and 0x100 combine to 0x100, which the mask keeps: secured. 0x2000 alone lies
    // outside the mask and gives 0: not secured.
    constexpr quint32 securityBits = 0x1FFF; // 0x1 … 0x1000
    return ((wpaFlags | rsnFlags) & securityBits) != 0;
}

// Takes effect once per object, as stop() does not reset m_started. Without a wireless device both
// timers still run: watch() then returns at once, while scanLoop() goes on loading the saved
// profiles.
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
        // A connection that is already up is read now instead of on a later watcher tick. One
        // still coming up is left to watch().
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
    // A repeated stop() emits nothing. Replies under way are not cancelled here and may still
    // change the state.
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
    // A new state uses up its tick, so pairing is looked at from the next one, about 100 ms later.
    // Acting on the change alone also means that NeedAuth asks for the password once each time it
    // is entered, not on every tick it lasts.
    if (state != m_lastDeviceState) {
        m_lastDeviceState = state;
        if (state == NM::DeviceStateNeedAuth)
            reEnterPassword();
        return;
    }
    if (state != NM::DeviceStateActivated)
        return;
    // Three connections are passed over below: the one already shown, the one being read, and the
    // one whose last read failed. Without these checks a tick every 100 ms would send the same
    // read again and again.
    const QString active = nm.deviceActiveConnection(m_device);
    // Only reads of the mirror here: the profile is read once the rest of the details are in,
    // and a read that failed waits for the next reload tick.
    if (!active.isEmpty() && active != m_activeConnection && active != m_pairingConnection
        && active != m_pairingFailed && nm.activeConnectionState(active) == NM::ActiveStateActivated
        && pairedDetailsReady(active))
        setPairedNetwork(active);
}

void WifiState::scanLoop()
{
    // The saved profiles are reloaded on every tick, also with no wireless device or while a
    // network is shown. Clearing m_pairingFailed lets watch() retry a failed read.
    loadSavedNetworks();
    m_pairingFailed.clear();
    if (!m_hasWireless)
        return;
    NM &nm = nmClient();
    // Completes disconnectNetwork(), which only raises the flag and sends the call. The paired
    // view stays until the mirror shows no active connection on the device. The fields are cleared
    // before the signals, so that bindings read the new state.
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
    // Suppose the first request notes 5000. While the mirror still says 5000, later ticks return;
    // once it says 9000, a new request goes out and 9000 is noted. A value of -1 does not hold a
    // request back.
    const qint64 lastScan = nm.lastScan(m_device);
    // No scan has completed since the last request: asking again would only restart it.
    if (m_lastScan && lastScan != -1 && *m_lastScan >= lastScan)
        return;
    m_lastScan = lastScan;
    // The rows are read from the mirror when the request is answered. A failed request leaves them
    // as they are.
    nm.requestScan(m_device, this, [this](const Reply<bool> &reply) {
        if (reply.ok)
            refreshAccessPoints();
    });
}

void WifiState::refreshAccessPoints()
{
    const NM &nm = nmClient();
    QList<WifiListModel::Row> rows;
    for (const QString &ap : nm.accessPoints(m_device)) {
        // One row per access point, so a network with two of them appears twice. A hidden one has
        // an empty SSID: it keeps its row, but is not joinable.
        const QByteArray ssid = nm.accessPointSsid(ap);
        rows.append({ap, networkName(ssid), ssid, nm.accessPointStrength(ap),
                     isSecured(nm.accessPointWpaFlags(ap), nm.accessPointRsnFlags(ap)), !ssid.isEmpty()});
    }
    // Stable, so that access points of equal strength keep the mirror's order: 60, 80, 60 becomes
    // 80, then the first 60, then the second.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.strength > b.strength; });
    if (m_available.update(rows))
        emit availableNetworksChanged();
}

void WifiState::skipUnreadable(const QString &profile, const QString &reason)
{
    // Once per profile: the reload runs every 1.5 s.
    if (m_reportedProfiles.contains(profile))
        return;
    // The path stays here for the life of the object, so a profile that recovers and fails again
    // is not printed a second time.
    m_reportedProfiles.insert(profile);
    printLine(QStringLiteral("Saved network skipped, profile %1 cannot be read: %2").arg(profile, reason));
}

// Sends one asynchronous read per profile. Each reply fills the slot of its own index, so the list
// keeps NetworkManager's order whatever order the replies come in, and the last reply shows the
// whole run.
void WifiState::loadSavedNetworks()
{
    NM &nm = nmClient();
    const quint64 generation = ++m_savedGeneration;

    // Built beside the shown rows; swapped in when every read has answered.
    struct Run {
        // A slot left empty is a profile that gets no row.
        QList<std::optional<WifiListModel::Row>> rows;
        qsizetype pending = 0;
    };
    // A forgotten profile is not read again, also while NetworkManager still lists it.
    QStringList profiles = nm.settingsConnections();
    // Paths that NetworkManager has stopped listing need no hiding any more, so they leave the
    // set.
    m_deleting.intersect(QSet<QString>(profiles.cbegin(), profiles.cend()));
    profiles.removeIf([this](const QString &profile) { return m_deleting.contains(profile); });
    // Shared by the reply handlers, which run after this function has returned.
    auto run = std::make_shared<Run>();
    run->rows.resize(profiles.size());
    // Set in full before the first read goes out, so the count reaches zero only with the last
    // answer.
    run->pending = profiles.size();

    // If run 7 ends before run 6, m_savedApplied is 7 and run 6 is dropped. If a profile is
    // forgotten while run 7 is under way, confirmForget() raises both counters to 8, and run 7 is
    // dropped too.
    auto showRun = [this, run, generation] {
        // The newest run wins: an older one that ends later is dropped, and so is one that
        // was under way when a profile was forgotten (it may have read that profile).
        if (generation < m_savedApplied)
            return;
        m_savedApplied = generation;
        QList<WifiListModel::Row> rows;
        for (const auto &row : run->rows) {
            if (row)
                rows.append(*row);
        }
        setSavedRows(rows);
    };
    // No reply would ever come to show this run, so the empty list is shown here.
    if (profiles.isEmpty()) {
        showRun();
        return;
    }
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        const QString profile = profiles.at(i);
        nm.getSettings(profile, this, [this, run, i, profile, showRun](const Reply<QVariantMap> &reply) {
            if (!reply.ok) {
                // Only this profile is missed; its row, if it had one, stays as last read. One
                // forgotten meanwhile is gone, not unreadable.
                if (!m_deleting.contains(profile))
                    skipUnreadable(profile, reply.error);
                if (const WifiListModel::Row *shown = m_saved.find(profile))
                    run->rows[i] = *shown;
            } else {
                const QVariantMap connection = reply.value.value(QStringLiteral("connection")).toMap();
                const QVariant type = connection.value(QStringLiteral("type"));
                // Profiles of other kinds, or with no readable type, leave their slot empty and
                // are not reported.
                if (type.userType() == QMetaType::QString && type.toString() == QLatin1String("802-11-wireless")) {
                    const auto setting = NetworkManagerSetting::de(reply.value);
                    if (setting.ok) {
                        const QByteArray ssid = setting.value.wireless.ssidBytes;
                        // The fields not given keep their defaults: strength 0, not secured,
                        // joinable.
                        run->rows[i] = WifiListModel::Row{profile, networkName(ssid), ssid};
                    } else {
                        skipUnreadable(profile, setting.error);
                    }
                }
            }
            // Failed and skipped profiles count as well; otherwise one of them would keep the
            // whole run from being shown.
            if (--run->pending == 0)
                showRun();
        });
    }
}

bool WifiState::setSavedRows(const QList<WifiListModel::Row> &rows)
{
    // Of two profiles of one network, a tap joins with the later one.
    m_savedConnections.clear();
    // insert() replaces an earlier value: with profiles /1 and /2 both for "home", the map ends
    // with "home" leading to /2. It is rebuilt from nothing, so a forgotten profile no longer
    // counts as saved.
    for (const WifiListModel::Row &row : rows)
        m_savedConnections.insert(row.ssid, row.key);
    const bool changed = m_saved.update(rows);
    if (changed)
        emit savedNetworksChanged();
    return changed;
}

bool WifiState::pairedDetailsReady(const QString &active) const
{
    const NM &nm = nmClient();
    const QVariantList addresses = nm.ip4AddressData(nm.activeConnectionIp4Config(active));
    // The emptiness test must come first, as constFirst() needs an element.
    return !addresses.isEmpty()
        && addresses.constFirst().toMap().value(QStringLiteral("address")).userType() == QMetaType::QString
        && !nm.activeAccessPoint(m_device).isEmpty();
}

void WifiState::setPairedNetwork(const QString &activeConnection)
{
    NM &nm = nmClient();
    const QString profile = nm.activeConnectionConnection(activeConnection);
    // Keeps watch() from starting a second read of this connection while the first is under way.
    m_pairingConnection = activeConnection;
    nm.getSettings(profile, this, [this, activeConnection, profile](const Reply<QVariantMap> &reply) {
        // A read for another connection may have started since; its mark must stay.
        if (m_pairingConnection == activeConnection)
            m_pairingConnection.clear();
        // Parks the connection until scanLoop() clears the mark on its next tick.
        auto failed = [this, activeConnection] { m_pairingFailed = activeConnection; };
        if (!reply.ok)
            return failed();
        const NM &nm = nmClient();
        // Read again although watch() has checked them: the mirror may have moved while the
        // profile was being read, and start() calls this without that check.
        const QVariantList addresses = nm.ip4AddressData(nm.activeConnectionIp4Config(activeConnection));
        if (addresses.isEmpty())
            return failed();
        const QVariant address = addresses.constFirst().toMap().value(QStringLiteral("address"));
        if (address.userType() != QMetaType::QString)
            return failed();
        const auto read = NetworkManagerSetting::de(reply.value);
        if (!read.ok)
            return failed();
        const NetworkManagerSetting &setting = read.value;
        const QString accessPoint = nm.activeAccessPoint(m_device);
        if (accessPoint.isEmpty())
            return failed();
        // The profile's own key management text is shown unchanged, for example "wpa-psk". A
        // security section without one counts as a failed read.
        QString security = QStringLiteral("None");
        if (setting.security) {
            if (!setting.security->keyMgmt)
                return failed();
            security = *setting.security->keyMgmt;
        }
        m_activeConnection = activeConnection;
        const QByteArray ssid = setting.wireless.ssidBytes;
        // Same network under another connection: the profile path still has to follow, because
        // forgetPaired() deletes that one.
        if (m_paired && m_paired->ssid == ssid) {
            m_paired->profile = profile; // nothing shown changes
            return;
        }
        // The join has succeeded. The marker is reset directly, not through setConnectingSsid(),
        // so that markersChanged goes out once, after m_paired is filled.
        m_connectingSsid.reset();
        m_paired = PairedNetwork{networkName(ssid), ssid, profile, nm.accessPointStrength(accessPoint), security,
                                 address.toString()};
        markRows();
        emit markersChanged();
        emit pairedChanged();
        emit viewChanged();
    });
}

// ---- joining

void WifiState::selectAvailable(const QString &accessPoint)
{
    // One join at a time: the marker set below stays until the network is shown, the join fails or
    // the password sheet is cancelled.
    if (m_connectingSsid)
        return;
    const WifiListModel::Row *row = m_available.find(accessPoint);
    // The hidden row names no network that a profile could be made for.
    if (!row || row->ssid.isEmpty())
        return;
    // Copied because row points into the model's list, which code reached by the signals below
    // might change.
    const QByteArray ssid = row->ssid;
    const bool secured = row->secured;
    setConnectingSsid(ssid);
    // A saved profile comes first, even for a secured network, so no password is asked for.
    if (m_savedConnections.contains(ssid)) {
        connectNetwork(ssid, accessPoint, true);
    } else if (!secured) {
        connectNetwork(ssid, accessPoint);
    } else {
        // Stored before the signal, so that a sheet answering at once finds it. submitPassword()
        // or cancelPassword() takes it from here.
        m_pendingJoin = PendingJoin{ssid, accessPoint, true};
        emit passwordRequested(networkName(ssid), false);
    }
}

void WifiState::submitPassword(QString password)
{
    // With no join waiting the text has no use, but it is still wiped.
    if (!m_pendingJoin) {
        wipe(password);
        return;
    }
    // Copied and reset before passwordSheetDone(): closing the sheet may call cancelPassword(),
    // which must then find nothing pending, or it would unlock the list in the middle of the join.
    const PendingJoin join = *m_pendingJoin;
    m_pendingJoin.reset();
    emit passwordSheetDone();
    connectNetwork(join.ssid, join.accessPoint, false, std::move(password));
    wipe(password);
}

void WifiState::cancelPassword()
{
    if (!m_pendingJoin)
        return;
    // The joining marker belongs to a sheet opened by a tap on the list; closing one opened by
    // reEnterPassword() does not touch it.
    const bool fromList = m_pendingJoin->fromList;
    m_pendingJoin.reset();
    if (fromList)
        setConnectingSsid(std::nullopt);
}

void WifiState::reEnterPassword()
{
    const NM &nm = nmClient();
    const QString accessPoint = nm.activeAccessPoint(m_device);
    // With no access point there is no network to ask about, so the list is unlocked instead.
    if (accessPoint.isEmpty()) {
        setConnectingSsid(std::nullopt);
        return;
    }
    const QByteArray ssid = nm.accessPointSsid(accessPoint);
    // A hidden network's name is not known here, so no profile could be made for it.
    if (ssid.isEmpty())
        return;
    // A list sheet still open is replaced: treat it as cancelled so the list does not stay locked.
    if (m_pendingJoin && m_pendingJoin->fromList)
        setConnectingSsid(std::nullopt);
    m_pendingJoin = PendingJoin{ssid, accessPoint, false};
    emit passwordRequested(networkName(ssid), true);
}

void WifiState::connectNetwork(const QByteArray &ssid, const QString &accessPoint, bool exists,
                        std::optional<QString> password)
{
    if (ssid.isEmpty()) {
        if (password)
            wipe(*password);
        return;
    }
    // The caller must have found the SSID in m_savedConnections: for an unknown one value() gives
    // an empty path.
    if (exists) {
        activate(m_savedConnections.value(ssid), accessPoint);
        return;
    }
    ConnectionSettings settings = password ? NetworkManagerSetting(ssid, *password).ser()
                                           : NetworkManagerSetting::unprotected(ssid).ser();
    // The settings are built by now, so this copy of the password can go before the call is made.
    if (password)
        wipe(*password);
    password.reset();
    // Two steps in a row: the reply carries the path of the new profile, which activate() needs. A
    // failure of either step ends in joinFailed().
    nmClient().addConnection(settings, this, [this, accessPoint](const Reply<QString> &reply) {
        if (!reply.ok)
            joinFailed(QStringLiteral("AddConnection"), reply.error);
        else
            activate(reply.value, accessPoint);
    });
    // The key has gone out with the call; drop the dictionary that carried it.
    settings = ConnectionSettings();
}

// A good reply only means that activation has begun, so the marker stays. watch() later sees the
// connection activated and has setPairedNetwork() clear it.
void WifiState::activate(const QString &profile, const QString &accessPoint)
{
    nmClient().activateConnection(profile, m_device, accessPoint, this, [this](const Reply<QString> &reply) {
        if (!reply.ok)
            joinFailed(QStringLiteral("ActivateConnection"), reply.error);
    });
}

void WifiState::joinFailed(const QString &operation, const QString &error)
{
    // The bar shows the start of the text; the log keeps all of it.
    printUnhandled(operation, error);
    TransientMessages::instance().show(error);
    // The user may try again.
    setConnectingSsid(std::nullopt);
}

// Works out both marks afresh from the current fields, so it has to run after any change to them.
// The Available list is marked by SSID: all access points of the network show as busy. An empty
// optional takes the mark away.
void WifiState::markRows()
{
    m_available.setMarked({m_connectingSsid, std::nullopt});
    // The Saved row tapped, not every profile of its name.
    if (m_forgettingSsid && !m_forgettingProfile.isEmpty())
        m_saved.setMarked({std::nullopt, m_forgettingProfile});
    else
        m_saved.setMarked({m_forgettingSsid, std::nullopt});
}

void WifiState::setConnectingSsid(std::optional<QByteArray> ssid)
{
    // An unchanged value emits nothing, so callers may clear the marker without checking whether
    // it was set.
    if (ssid == m_connectingSsid)
        return;
    m_connectingSsid = std::move(ssid);
    markRows();
    emit markersChanged();
}

void WifiState::setForgettingSsid(std::optional<QByteArray> ssid)
{
    if (ssid == m_forgettingSsid)
        return;
    m_forgettingSsid = std::move(ssid);
    markRows();
    emit markersChanged();
}

// ---- disconnect and forget

void WifiState::disconnectNetwork()
{
    // Needs a connection that is shown, and ignores a second tap while the first is being carried
    // out.
    if (m_activeConnection.isEmpty() || m_disconnecting)
        return;
    m_disconnecting = true;
    emit markersChanged();
    NM &nm = nmClient();
    // A connection no longer activated needs no call. The reply is ignored, because scanLoop()
    // decides from the mirror when the disconnect is done.
    if (nm.activeConnectionState(m_activeConnection) == NM::ActiveStateActivated)
        nm.disconnectDevice(m_device, this, [](const Reply<bool> &) {});
}

void WifiState::forgetSaved(const QString &profile)
{
    if (const WifiListModel::Row *row = m_saved.find(profile))
        forgetNetwork(row->ssid, profile);
}

void WifiState::forgetPaired()
{
    if (m_paired)
        forgetNetwork(m_paired->ssid, m_paired->profile);
}

void WifiState::forgetNetwork(const QByteArray &ssid, const QString &profile)
{
    // One question at a time. Nothing is deleted here: that waits for confirmForget().
    if (m_forgettingSsid)
        return;
    // Set before setForgettingSsid(), whose markRows() reads it to mark this one row rather than
    // all rows of the SSID.
    m_forgettingProfile = profile;
    setForgettingSsid(ssid);
    emit forgetRequested(networkName(ssid));
}

void WifiState::confirmForget()
{
    if (!m_forgettingSsid)
        return;
    // Taken out of the field, so that the closing dialog finds nothing left to forget.
    const QString profile = std::exchange(m_forgettingProfile, QString());
    m_forgettingSsid.reset();
    // Reloads under way may have read the profile before it went: their rows are not shown.
    m_savedApplied = ++m_savedGeneration;
    if (!profile.isEmpty()) {
        // Hides the profile from reloads until NetworkManager stops listing it or the deletion
        // fails.
        m_deleting.insert(profile);
        nmClient().deleteConnection(profile, this, [this, profile](const Reply<bool> &reply) {
            // Still there: the next reload shows it again.
            if (!reply.ok)
                m_deleting.remove(profile);
        });
    }
    // The row goes at once, without waiting for the reply. setSavedRows() also updates the map, so
    // a tap on that network no longer picks the deleted profile.
    QList<WifiListModel::Row> rows = m_saved.rows();
    rows.removeIf([&profile](const WifiListModel::Row &row) { return row.key == profile; });
    setSavedRows(rows);
    markRows();
    const bool wasPaired = m_paired.has_value();
    if (wasPaired) {
        m_activeConnection.clear();
        m_paired.reset();
    }
    // Emitted last, when the lists, the marks and the paired network already agree.
    emit markersChanged();
    if (wasPaired) {
        emit pairedChanged();
        emit viewChanged();
    }
}

// Runs after "Forget" as well as after a dismissal. After "Forget" both fields are already empty
// and nothing is emitted; after a dismissal this frees the Saved rows for taps again.
void WifiState::forgetDialogClosed()
{
    m_forgettingProfile.clear();
    setForgettingSsid(std::nullopt);
}
