// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/SignalSource.h"

#include "bus/BusCall.h"

#include <QDBusError>
#include <QDBusServiceWatcher>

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

// ---------------------------------------------------------------------------------------------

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
    QObject::connect(m_owner, &ServiceOwner::ownerChanged, m_receiver.get(), [this] { releaseWaiting(); });
}

void SignalSourceBase::receive(const QDBusMessage &message)
{
    if (!m_owner->isKnown()) {
        if (m_waiting.size() >= kMaxWaiting)
            m_waiting.removeFirst();
        m_waiting.append(message);
        return;
    }
    if (!m_owner->owner().isEmpty() && message.service() == m_owner->owner())
        dispatch(message);
}

void SignalSourceBase::releaseWaiting()
{
    // In arrival order; a handler may add new listeners but messages arrive only from the loop.
    const QList<QDBusMessage> waiting = std::exchange(m_waiting, {});
    for (const QDBusMessage &message : waiting)
        receive(message);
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

