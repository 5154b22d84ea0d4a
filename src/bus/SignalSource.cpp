// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/SignalSource.h"

#include "bus/BusCall.h"

#include <QDBusError>

SignalSourceBase::SignalSourceBase(QDBusConnection bus, ServiceOwner *owner, const QString &service,
                                   const QString &path, const QString &interface, const QString &member,
                                   const QString &signature)
    : m_bus(std::move(bus))
    , m_owner(owner)
    , m_service(service)
    , m_path(path)
    , m_interface(interface)
    , m_member(member)
    , m_signature(signature)
    , m_receiver(std::make_unique<BusSignalReceiver>([this](const QDBusMessage &m) { receive(m); }))
{
    // In arrival order; a handler may add new listeners but messages arrive only from the loop.
    QObject::connect(m_owner, &ServiceOwner::ownerChanged, m_receiver.get(), [this] {
        m_waiting.release([this](const QDBusMessage &message) { receive(message); });
    });
}

void SignalSourceBase::receive(const QDBusMessage &message)
{
    if (!m_owner->isKnown()) {
        m_waiting.hold(message);
        return;
    }
    if (!m_owner->owner().isEmpty() && message.service() == m_owner->owner())
        dispatch(message);
}

SignalSourceBase::~SignalSourceBase()
{
    // Only sources of a client that is itself destroyed get here (tests); the process-wide
    // client keeps its subscriptions to the end.
    if (m_subscribed)
        m_bus.disconnect(QString(), m_path, m_interface, m_member, m_receiver.get(), SLOT(receive(QDBusMessage)));
}

Reply<> SignalSourceBase::subscribe()
{
    if (m_subscribed)
        return Reply<>::success();
    // No signature given: every body reaches receive(), which reports a mismatch as an error
    // event instead of dropping it silently. No sender either: receive() checks it against the
    // owner, which is looked up asynchronously.
    m_owner->start();
    m_subscribed = m_bus.connect(QString(), m_path, m_interface, m_member, m_receiver.get(),
                                 SLOT(receive(QDBusMessage)));
    if (m_subscribed)
        return Reply<>::success();
    const QDBusError busError = m_bus.lastError();
    if (busError.isValid())
        return Reply<>::failure(busErrorText(busError.name(), busError.message()));
    return Reply<>::failure(busErrorText(QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
                                         QStringLiteral("Not connected to the bus; cannot subscribe to %1").arg(m_member)));
}

QString SignalSourceBase::signatureError(const QDBusMessage &message) const
{
    return busErrorText(QStringLiteral("org.freedesktop.DBus.Error.InvalidSignature"),
                     QStringLiteral("Signal %1.%2 has body signature \"%3\", expected \"%4\"")
                         .arg(m_interface, m_member, message.signature(), m_signature));
}

