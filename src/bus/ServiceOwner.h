// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Who owns a well-known bus name, learnt without blocking: one asynchronous GetNameOwner at
// start, then the bus's NameOwnerChanged (also across restarts of the service). Nothing is sent
// before start().
class ServiceOwner : public QObject
{
    Q_OBJECT
public:
    ServiceOwner(QDBusConnection bus, const QString &service, QObject *parent = nullptr);

    // Does nothing on a closed connection: the owner then stays unknown.
    void start();
    // The owner is known once the lookup has answered (or a change of owner was seen).
    bool isKnown() const { return m_known; }
    // The owner's unique name; empty while nobody owns the name.
    QString owner() const { return m_owner; }
    // Why the lookup found no owner (the bus's error text), empty when it found one.
    QString lookupError() const { return m_lookupError; }

Q_SIGNALS:
    // The owner became known, or changed.
    void ownerChanged();

private:
    void setOwner(const QString &owner);

    QDBusConnection m_bus;
    QString m_service;
    bool m_started = false;
    bool m_known = false;
    QString m_owner;
    QString m_lookupError;
};
