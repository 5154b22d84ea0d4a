// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AboutWidgetState.h"

#include "bus/ComTavikConnectivityManager.h"
#include "settings/CloudSettings.h"

#include <QTimer>

// Fills in the about page over time and puts the QR dialog behind a passcode. Each timer or
// service reply sets one member and emits changed(), the notify signal of the properties that read
// it. A tap on the cloud row goes through tapRow() and connectCloudQR() to showLockScreen(); the
// entered code comes back through onPasscodeEntered(), which emits showQrDialog() only on a match.
AboutWidgetState::AboutWidgetState(QObject *parent)
    : QObject(parent)
{
    QTimer::singleShot(1000, this, [this] {
        m_shellVersion = version;
        Q_EMIT changed();
    });
    // Runs before a caller can connect to changed(), so the id is simply there at the first read.
    loadMachineId();
    QTimer::singleShot(1500, this, [this] {
        // A failure leaves the row loading; nothing is reported.
        tavikConnManager().getVersion(this, [this](const Reply<QString> &reply) {
            if (!reply.ok)
                return;
            m_serviceVersion = reply.value;
            Q_EMIT changed();
        });
    });
    QTimer::singleShot(3000, this, [this] {
        m_cloudReady = true;
        Q_EMIT changed();
    });
}

void AboutWidgetState::loadMachineId()
{
    // "abd-01" gives "d-01"; an identifier of four characters or fewer would be shown whole.
    m_deviceId = machineId.right(4);
    Q_EMIT changed();
}

void AboutWidgetState::connectCloudQR()
{
    // rows() reports the cloud row as tappable from the start, so readiness has to be checked
    // here: a tap in the first three seconds does nothing.
    if (m_cloudReady)
        Q_EMIT showLockScreen();
}

void AboutWidgetState::onPasscodeEntered(const QString &code)
{
    const bool accepted = CloudSettings::verifyPasscode(code);
    Q_EMIT verification(accepted);
    if (accepted)
        Q_EMIT showQrDialog();
}

void AboutWidgetState::onPasscodeCancelled()
{
    Q_EMIT closeLockScreen();
}

QString AboutWidgetState::qrPayload() const
{
    return CloudSettings::payload();
}

QVariantList AboutWidgetState::rows()
{
    const auto row = [](const char *name, const char *icon, const char *label, bool tappable) {
        return QVariantMap{{QStringLiteral("name"), QString::fromUtf8(name)},
                           {QStringLiteral("icon"), QString::fromUtf8(icon)},
                           {QStringLiteral("label"), QString::fromUtf8(label)},
                           {QStringLiteral("tappable"), tappable}};
    };
    // In the order of Row.
    return {row("aboutDeviceId", "\ue30a", "Device Id", false),
            row("aboutService", "\ue8bf", "Tavik Service", false),
            row("aboutCloud", "\ue2bd", "Marventide Cloud", true),
            row("aboutShell", "\ue5c3", "Tavik Shell", false)};
}

QVariantList AboutWidgetState::rowValues() const
{
    // An empty value is still loading: the row shows its spinner.
    const auto value = [](const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    // Positions must match rows(). The cloud slot stays without a value for good, since its state
    // is shown through rowMarked().
    return {value(m_deviceId), value(m_serviceVersion), QVariant(), value(m_shellVersion)};
}

QVariantList AboutWidgetState::rowMarked() const
{
    return {false, false, m_cloudReady, false};
}

void AboutWidgetState::tapRow(int index)
{
    if (index == CloudRow)
        connectCloudQR();
}
