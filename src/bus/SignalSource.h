// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bus/HeldSignals.h"
#include "bus/ServiceOwner.h"
#include "core/Diagnostics.h"
#include "core/Reply.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// QtDBus delivers signals only to a slot of a QObject; one of these stands behind each source.
class BusSignalReceiver : public QObject
{
    Q_OBJECT
public:
    explicit BusSignalReceiver(std::function<void(const QDBusMessage &)> onMessage)
        : m_onMessage(std::move(onMessage))
    {
    }

public Q_SLOTS:
    void receive(const QDBusMessage &message) { m_onMessage(message); }

private:
    std::function<void(const QDBusMessage &)> m_onMessage;
};

// The bus side of a signal source: one match rule per source, added at the first subscription
// and kept for the life of the source. Only signals sent by the current owner of the service
// name are let through. The rule names no sender (with a well-known name there QtDBus would
// look its owner up with a blocking call); ServiceOwner tells the owner, and signals that come
// before it has answered wait for the answer.
class SignalSourceBase
{
public:
    SignalSourceBase(QDBusConnection bus, ServiceOwner *owner, const QString &service, const QString &path,
                     const QString &interface, const QString &member, const QString &signature);
    virtual ~SignalSourceBase();
    SignalSourceBase(const SignalSourceBase &) = delete;
    SignalSourceBase &operator=(const SignalSourceBase &) = delete;

protected:
    // Adds the match rule once; on failure the bus error, and a later listen tries again.
    Reply<> subscribe();
    // The signal's name, and the body signature its records are made from.
    QString signalName() const { return m_member; }
    QString bodySignature() const { return m_signature; }
    // Called with every message that passed the sender, path, interface and member checks.
    virtual void dispatch(const QDBusMessage &message) = 0;
    // The body-signature error for a message that does not have the expected signature.
    QString signatureError(const QDBusMessage &message) const;
    QObject *context() const { return m_receiver.get(); }

private:
    void receive(const QDBusMessage &message);

    QDBusConnection m_bus;
    ServiceOwner *m_owner;
    HeldSignals m_waiting; // while the owner is unknown
    QString m_service;
    QString m_path;
    QString m_interface;
    QString m_member;
    QString m_signature;
    bool m_subscribed = false;
    std::unique_ptr<BusSignalReceiver> m_receiver;
};

// A multi-listener source of one signal's records.
template <typename Record>
class SignalSource : public SignalSourceBase
{
public:
    SignalSource(QDBusConnection bus, ServiceOwner *owner, const QString &service, const QString &path,
                 const QString &interface)
        : SignalSourceBase(std::move(bus), owner, service, path, interface, QString::fromLatin1(Record::kMember),
                           QString::fromLatin1(Record::kSignature))
    {
    }
    ~SignalSource() override
    {
        for (const Listener &l : m_listeners)
            QObject::disconnect(l.ownerGone);
    }

    // Delivers each later record (or error event) to this listener until owner is destroyed or
    // cancel(id). Records already received are not replayed. Listeners are called in the
    // order they subscribed. Without onError, an error event is printed as unhandled.
    int listen(QObject *owner, std::function<void(const Record &)> onRecord,
               std::function<void(const QString &error)> onError = {})
    {
        const int id = ++m_lastId;
        Listener listener{id, owner, owner != nullptr, std::move(onRecord), std::move(onError), {}};
        if (owner)
            listener.ownerGone = QObject::connect(owner, &QObject::destroyed, context(), [this, id] { cancel(id); });
        m_listeners.push_back(std::move(listener));

        const Reply<> subscribed = subscribe();
        if (!subscribed.ok) {
            // Reported on the next loop turn, as a bus error would be.
            QMetaObject::invokeMethod(
                context(), [this, id, error = subscribed.error] { deliverError(error, id); }, Qt::QueuedConnection);
        }
        return id;
    }

    void cancel(int id)
    {
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
            if (it->id == id) {
                QObject::disconnect(it->ownerGone);
                m_listeners.erase(it);
                return;
            }
        }
    }

private:
    struct Listener {
        int id;
        QPointer<QObject> owner;
        bool hasOwner;
        std::function<void(const Record &)> onRecord;
        std::function<void(const QString &)> onError;
        QMetaObject::Connection ownerGone;
    };

    const Listener *find(int id) const
    {
        for (const Listener &l : m_listeners)
            if (l.id == id)
                return l.hasOwner && !l.owner ? nullptr : &l;
        return nullptr;
    }

    std::vector<int> currentIds() const
    {
        std::vector<int> ids;
        ids.reserve(m_listeners.size());
        for (const Listener &l : m_listeners)
            ids.push_back(l.id);
        return ids;
    }

    void dispatch(const QDBusMessage &message) override
    {
        if (message.signature() != bodySignature()) {
            deliverError(signatureError(message));
            return;
        }
        Record record;
        record.copyFrom(message);
        // A handler may cancel listeners or add new ones; those added now wait for the next record.
        for (int id : currentIds()) {
            const Listener *l = find(id);
            if (!l || !l->onRecord)
                continue;
            const auto handler = l->onRecord; // the listener may cancel itself while it runs
            handler(record);
        }
    }

    // To every listener, or only to listener `only`; printed when no listener handles errors.
    void deliverError(const QString &error, int only = 0)
    {
        if (only) {
            const Listener *l = find(only);
            if (!l)
                return; // that listener has gone: nobody to tell
            if (!l->onError) {
                printUnhandled(signalName(), error);
                return;
            }
            const auto handler = l->onError;
            handler(error);
            return;
        }
        bool handled = false;
        for (int id : currentIds()) {
            const Listener *l = find(id);
            if (!l || !l->onError)
                continue;
            handled = true;
            const auto handler = l->onError;
            handler(error);
        }
        if (!handled)
            printUnhandled(signalName(), error);
    }

    std::vector<Listener> m_listeners;
    int m_lastId = 0;
};
