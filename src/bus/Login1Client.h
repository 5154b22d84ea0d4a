// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// The logind manager object on the shared system-bus connection. Calls are sent and not
// waited for: a power action either ends the process with the device or is refused, and a
// refusal is not shown to the user.
class Login1Client : public QObject
{
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.login1");
    static inline const QString path = QStringLiteral("/org/freedesktop/login1");
    static inline const QString interface = QStringLiteral("org.freedesktop.login1.Manager");

    explicit Login1Client(QDBusConnection bus, QObject *parent = nullptr);

    // Asks logind to reboot or power off after delayMs, on this process-lifetime object, so
    // that closing the page that asked for it does not call it off.
    void rebootAfter(int delayMs, bool interactive);
    void powerOffAfter(int delayMs, bool interactive);

private:
    void reboot(bool interactive);
    void powerOff(bool interactive);
    void callManager(const QString &method, bool interactive);

    QDBusConnection m_bus;
};

// The process-wide logind handle on dbusClient(), created at first use.
Login1Client &login1Client();
