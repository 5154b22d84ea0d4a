// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QTimer>

class QQuickWindow;

// Talks to systemd when it runs the shell as a Type=notify service: "READY=1" once the first
// frame has been drawn, and "WATCHDOG=1" from this thread's event loop at half the watchdog
// interval, so that a loop that stops turning (a hung screen) gets the shell restarted.
// Without NOTIFY_SOCKET (not under systemd) it does nothing.
class ServiceNotifier : public QObject
{
    Q_OBJECT
public:
    explicit ServiceNotifier(QObject *parent = nullptr);

    // Starts the watchdog pings when the service manager asked for them.
    void start();
    // Sends READY=1 after the next frame window draws.
    void readyAfterFirstFrame(QQuickWindow *window);

private:
    QTimer m_watchdog;
    QMetaObject::Connection m_frame;
    bool m_ready = false;
};
