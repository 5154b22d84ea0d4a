// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/DevicesWidgetState.h"

#include "bus/ComTavikConnectivityManager.h"
#include "controls/TransientMessages.h"
#include "core/Diagnostics.h"
#include "core/StatusRow.h"
#include "devices/DeviceStatus.h"

#include <QTimer>
#include <QVariantMap>

namespace {

const QString kWatchIcon = QStringLiteral("\ue334");
const QString kScaleIcon = QStringLiteral("\uf039");
constexpr int kSettleMs = 3000;

} // namespace

DevicesWidgetState::DevicesWidgetState(QObject *parent)
    : QObject(parent)
{
}

void DevicesWidgetState::setDeviceType(Device type)
{
    if (m_started || type == m_deviceType)
        return; // fixed once the page has started listening
    m_deviceType = type;
    Q_EMIT deviceTypeChanged();
}

QString DevicesWidgetState::deviceIcon() const
{
    return m_deviceType == Biosensor ? kWatchIcon : kScaleIcon;
}

QString DevicesWidgetState::pairedTitle() const
{
    if (!m_paired)
        return {};
    return m_deviceType == Scale ? QStringLiteral("Qell Scale") : QStringLiteral("BioSensor");
}

QVariantList DevicesWidgetState::pairedRows() const
{
    if (!m_paired)
        return {};
    return {statusRow(QStringLiteral("Status"), deviceIcon(), QStringLiteral("Connected"))};
}

DevicesWidgetState::View DevicesWidgetState::view() const
{
    if (m_paired)
        return Paired;
    return m_available.count() == 0 ? Waiting : List;
}

void DevicesWidgetState::start()
{
    if (m_started)
        return;
    m_started = true;
    ComTavikConnectivityManager &manager = tavikConnManager();
    auto unhandled = [](const char *source) {
        return [source](const QString &error) { printUnhandled(QString::fromLatin1(source), error); };
    };
    auto toEntries = [](const QList<AvailableDevice> &devices) {
        QList<Entry> list;
        for (const AvailableDevice &d : devices)
            list.append({d.deviceName, d.deviceId});
        return list;
    };
    if (m_deviceType == Scale) {
        manager.availableScales().listen(
            this, [this, toEntries](const ComTavikConnectivityManagerAvailableScales &r) { onList(toEntries(r.body())); },
            unhandled("AvailableScales"));
        manager.scaleHealth().listen(
            this,
            [this](const ComTavikConnectivityManagerScaleHealth &r) {
                const std::optional<scaleStatus> status = scaleStatusFromCode(r.body());
                if (status)
                    onHealth(isConnected(*status));
            },
            unhandled("ScaleHealth"));
    } else {
        manager.availableBiosensors().listen(
            this, [this, toEntries](const ComTavikConnectivityManagerAvailableBiosensors &r) { onList(toEntries(r.body())); },
            unhandled("AvailableBiosensors"));
        manager.biosensorHealth().listen(
            this,
            [this](const ComTavikConnectivityManagerBiosensorHealth &r) {
                const std::optional<biosensorStatus> status = biosensorStatusFromCode(r.body());
                if (!status)
                    return;
                printLine(QStringLiteral("###### biosensor status: ") + toString(*status));
                onHealth(isConnected(*status));
            },
            unhandled("BiosensorHealth"));
    }
}

void DevicesWidgetState::onHealth(bool connected)
{
    if (connected == m_paired)
        return;
    if (connected)
        m_available.setConnectingId(std::nullopt);
    m_paired = connected;
    Q_EMIT changed();
}

void DevicesWidgetState::onList(const QList<Entry> &list)
{
    // Rows are updated in place: the service repeats its list every few seconds, and a row
    // recreated or shifted under the user's finger would pair another device.
    const View before = view();
    m_available.setDevices(list);
    if (view() != before)
        Q_EMIT changed();
    if (m_deviceType == Biosensor && list.isEmpty()) {
        // The biosensor's candidate list settles: whatever arrived meanwhile is dropped too.
        QTimer::singleShot(kSettleMs, this, [this] {
            if (m_available.count() == 0)
                return;
            const View before = view();
            m_available.setDevices({});
            if (view() != before)
                Q_EMIT changed();
        });
    }
}

void DevicesWidgetState::connectDevice(const QString &deviceId)
{
    if (pairing() || !m_available.contains(deviceId))
        return;
    // The pairing follows the device, not its row: a scale stops advertising once a
    // connection starts, so the next list may lack it or hold others in its place.
    m_available.setConnectingId(deviceId);
    Q_EMIT changed();
    auto done = [this](const Reply<bool> &reply) { onPairReply(reply.ok, reply.error); };
    if (m_deviceType == Scale) {
        tavikConnManager().callPairScale(deviceId, this, done);
    } else {
        printLine(QStringLiteral("##### pairing: ") + deviceId);
        tavikConnManager().callPairBiosensor(deviceId, this, done);
    }
}

void DevicesWidgetState::onPairReply(bool ok, const QString &error)
{
    // A reply, true or false, changes nothing: only a connected health record ends the pairing.
    if (ok)
        return;
    // A failed call would otherwise leave the spinner forever: say why and let the user retry.
    printUnhandled(m_deviceType == Scale ? QStringLiteral("PairScale") : QStringLiteral("PairBiosensor"), error);
    TransientMessages::instance().show(error);
    m_available.setConnectingId(std::nullopt);
    Q_EMIT changed();
}

void DevicesWidgetState::disconnectDevice()
{
    m_disconnecting = true;
    Q_EMIT changed();
    auto done = [this](const Reply<bool> &reply) { onUnpairReply(reply.ok, reply.error); };
    if (m_deviceType == Scale)
        tavikConnManager().callUnpairScale(this, done);
    else
        tavikConnManager().callUnpairBiosensor(this, done);
}

void DevicesWidgetState::onUnpairReply(bool ok, const QString &error)
{
    if (!ok) {
        printUnhandled(m_deviceType == Scale ? QStringLiteral("UnpairScale") : QStringLiteral("UnpairBiosensor"), error);
        TransientMessages::instance().show(error);
        m_disconnecting = false; // the paired view stays until the service says otherwise
        Q_EMIT changed();
        return;
    }
    QTimer::singleShot(kSettleMs, this, [this] {
        m_disconnecting = false;
        m_paired = false;
        Q_EMIT changed();
    });
}
