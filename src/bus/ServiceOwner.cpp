// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/ServiceOwner.h"

#include "bus/BusCall.h"

#include <QDBusServiceWatcher>

#include <utility>

ServiceOwner::ServiceOwner(QDBusConnection bus, const QString &service, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_service(service)
{
}

void ServiceOwner::start()
{
    if (m_started || !m_bus.isConnected())
        return;
    m_started = true;
    // The watcher's rule goes out before the lookup, so no change of owner falls between them:
    // a change reported before the lookup's answer is older than that answer.
    auto *watcher = new QDBusServiceWatcher(m_service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) { setOwner(newOwner); });
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("GetNameOwner"));
    call << m_service;
    busCall(m_bus, call, QStringLiteral("s"), this, [this](const Reply<QDBusMessage> &reply) {
        // An error (most often NameHasNoOwner) means nobody owns the name now.
        m_lookupError = reply.ok ? QString() : reply.error;
        setOwner(reply.ok ? reply.value.arguments().constFirst().toString() : QString());
    });
}

void ServiceOwner::setOwner(const QString &owner)
{
    if (m_known && owner == m_owner)
        return;
    m_known = true;
    m_owner = owner;
    Q_EMIT ownerChanged();
}
