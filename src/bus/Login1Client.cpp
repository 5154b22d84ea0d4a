// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/Login1Client.h"

#include "bus/BusCall.h"
#include "bus/SystemBus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QTimer>

Login1Client::Login1Client(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

void Login1Client::reboot(bool interactive)
{
    callManager(QStringLiteral("Reboot"), interactive);
}

void Login1Client::powerOff(bool interactive)
{
    callManager(QStringLiteral("PowerOff"), interactive);
}

void Login1Client::rebootAfter(int delayMs, bool interactive)
{
    // Using this as context drops the call if the client is destroyed first. A precise timer is
    // asked for because a coarse one may be 5% off, 500 ms in a delay of 10000. Every call starts
    // its own timer, and a later call does not replace an earlier one.
    QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [this, interactive] { reboot(interactive); });
}

void Login1Client::powerOffAfter(int delayMs, bool interactive)
{
    QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [this, interactive] { powerOff(interactive); });
}

void Login1Client::callManager(const QString &method, bool interactive)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    // The manager's method takes this one boolean; true lets logind have the user asked for
    // authorization.
    message << interactive;
    // The reply (or a refusal) is of no use: the device goes down or stays as it is.
    busCall(m_bus, message, QString(), this, [](const Reply<QDBusMessage> &) {});
}

namespace {
Login1Client *s_login1 = nullptr;
}

Login1Client &login1Client()
{
    // The application object becomes the parent, so it must exist before the first call.
    if (!s_login1)
        s_login1 = new Login1Client(dbusClient(), QCoreApplication::instance());
    return *s_login1;
}
