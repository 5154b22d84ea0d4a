// SPDX-License-Identifier: GPL-3.0-or-later
#include "home/StatusBarState.h"

#include "bus/ComTavikConnectivityManager.h"
#include "core/Diagnostics.h"
#include "network/NetworkManagerClient.h"

namespace {
// Drives the status bar's three indicators and decides when a weighing dialog opens. setUp()
// starts a poll of the network state and subscribes to the health of scale and watch; each source
// updates its own member and signals only a real change. All three then end in rebuilt(), which
// asks for a dialog if the scale is transmitting and none is open. The view has to answer with
// measuringDialogClosed(), or no further dialog is opened.
const QString wifiGlyph = QStringLiteral("\ue63e");          // wifi
const QString wifiNoInternetGlyph = QStringLiteral("\uf064"); // signal_wifi_connected_no_internet_4
} // namespace

StatusBarState::WifiEntry StatusBarState::wifiConnectivityIcon(quint32 nmState)
{
    switch (nmState) {
    case 70:
        return {wifiGlyph, StatusState::Good};
    case 10:
    case 50:
    case 60:
        return {wifiNoInternetGlyph, StatusState::Warning};
    case 20:
        return {wifiGlyph, StatusState::Empty};
    // Takes in 0, 30 and 40 as well, so a network that is still connecting has the Error look.
    default:
        return {wifiGlyph, StatusState::Error};
    }
}

// The names also serve as a validity check: updateWifiStatus() treats a number that is "unknown"
// here as 0, so dropping a case would hide that state from the indicator.
QString StatusBarState::networkStateName(quint32 nmState)
{
    switch (nmState) {
    case 10: return QStringLiteral("asleep");
    case 20: return QStringLiteral("disconnected");
    case 30: return QStringLiteral("disconnecting");
    case 40: return QStringLiteral("connecting");
    case 50: return QStringLiteral("connectedLocal");
    case 60: return QStringLiteral("connectedSite");
    case 70: return QStringLiteral("connectedGlobal");
    default: return QStringLiteral("unknown");
    }
}

StatusBarState::StatusBarState(QObject *parent)
    : QObject(parent)
    , m_wifiEntry(wifiConnectivityIcon(0))
{
    m_wifiTimer.setInterval(2000);
    connect(&m_wifiTimer, &QTimer::timeout, this, &StatusBarState::updateWifiStatus);
}

void StatusBarState::setUp()
{
    // A second run would subscribe to the health signals twice.
    if (m_setUp)
        return;
    m_setUp = true;
    // Polled once by hand because the timer first fires after two seconds.
    updateWifiStatus();
    m_wifiTimer.start();
    ComTavikConnectivityManager &conn = tavikConnManager();
    conn.scaleHealth().listen(this, [this](const ComTavikConnectivityManagerScaleHealth &record) {
        // A record that does not decode is ignored, and the last known status stays.
        if (const auto status = decodeScaleHealth(record.body()))
            showScaleHealth(*status);
    });
    conn.biosensorHealth().listen(this, [this](const ComTavikConnectivityManagerBiosensorHealth &record) {
        if (const auto status = decodeBiosensorHealth(record.body()))
            showBiosensorHealth(*status);
    });
}

void StatusBarState::updateWifiStatus()
{
    quint32 state = nmClient().globalState();
    if (networkStateName(state) == QLatin1String("unknown"))
        state = 0;
    if (state == m_networkState)
        return;
    printLine(QStringLiteral("########### new state: ") + networkStateName(state));
    m_networkState = state;
    m_wifiEntry = wifiConnectivityIcon(state);
    Q_EMIT networkChanged();
    rebuilt();
}

StatusState StatusBarState::watchStatus() const
{
    // Warning stands until the first health record has been decoded.
    return m_biosensor ? statusBarLook(*m_biosensor) : StatusState::Warning;
}

StatusState StatusBarState::scaleStatus() const
{
    return m_scale ? statusBarLook(*m_scale) : StatusState::Warning;
}

void StatusBarState::showScaleHealth(DeviceStatusNs::scaleStatus status)
{
    // The service repeats its health every few seconds: redraw only on a change, but a repeated
    // transmitting code must still be able to open the next weighing dialog.
    if (m_scale != status) {
        m_scale = status;
        Q_EMIT scaleStatusChanged();
    }
    rebuilt();
}

void StatusBarState::showBiosensorHealth(biosensorStatus status)
{
    if (m_biosensor != status) {
        m_biosensor = status;
        Q_EMIT watchStatusChanged();
    }
    // A watch update counts as a redraw too, so it can open a dialog for a scale that was last
    // seen transmitting.
    rebuilt();
}

void StatusBarState::rebuilt()
{
    // Before the first scale record m_scale is empty, which compares unequal to transmitting and
    // so returns here.
    if (m_scale != DeviceStatusNs::scaleStatus::transmitting || m_measuringDialogOpen)
        return;
    // Set before the signals go out, so that a slot leading back into rebuilt() cannot ask for a
    // second dialog.
    m_measuringDialogOpen = true;
    Q_EMIT measuringDialogOpenChanged();
    Q_EMIT openMeasuringDialog();
}

void StatusBarState::measuringDialogClosed()
{
    if (!m_measuringDialogOpen)
        return;
    m_measuringDialogOpen = false;
    Q_EMIT measuringDialogOpenChanged();
}
