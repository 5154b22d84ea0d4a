// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AboutWidgetState.h"

#include "bus/ComTavikConnectivityManager.h"
#include "settings/CloudSettings.h"

#include <QTimer>

AboutWidgetState::AboutWidgetState(QObject *parent)
    : QObject(parent)
{
    QTimer::singleShot(1000, this, [this] {
        m_shellVersion = version;
        Q_EMIT changed();
    });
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
    m_deviceId = machineId.right(4);
    Q_EMIT changed();
}

void AboutWidgetState::connectCloudQR()
{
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
