// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ServiceNotifier.h"

#include "core/Diagnostics.h"
#include "core/NextFrame.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <systemd/sd-daemon.h>

// Sends systemd its keep-alive and readiness messages: start() arms a repeating timer if a
// watchdog is set, and readyAfterFirstFrame() ignores calls made while a frame is awaited or after
// READY=1 was sent.
ServiceNotifier::ServiceNotifier(QObject *parent)
    : QObject(parent)
{
    // A plain timer of this thread: it fires only while the event loop turns.
    m_watchdog.setTimerType(Qt::PreciseTimer);
    connect(&m_watchdog, &QTimer::timeout, this, [] { sd_notify(0, "WATCHDOG=1"); });
}

void ServiceNotifier::start()
{
    uint64_t usec = 0;
    const int enabled = sd_watchdog_enabled(0, &usec);
    if (enabled < 0) {
        printLine(QStringLiteral("Watchdog settings not usable: ") + QString::fromLocal8Bit(std::strerror(-enabled)));
        return;
    }
    if (enabled == 0 || usec == 0)
        return;
    // Half the interval, from microseconds to milliseconds: 30000000 gives 15000. The floor of 1
    // keeps intervals under 2000 from becoming 0.
    m_watchdog.setInterval(std::max<int>(1, int(usec / 2000)));
    m_watchdog.start();
    sd_notify(0, "WATCHDOG=1");
}

void ServiceNotifier::readyAfterFirstFrame(QQuickWindow *window)
{
    if (m_ready || m_frame)
        return;
    m_frame = afterNextFrame(window, this, [this] {
        m_frame = {};
        m_ready = true;
        sd_notify(0, "READY=1");
    });
}
