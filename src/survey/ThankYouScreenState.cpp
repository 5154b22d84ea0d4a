// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/ThankYouScreenState.h"

#include "core/NextFrame.h"

// Counts the page's display time once, from its first drawn frame until the timeout or an early
// finish, after which m_done blocks any new count.
ThankYouScreenState::ThankYouScreenState(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    // A coarse timer may be off by 5 percent, here 750 ms.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kTimeoutMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_done = true;
        Q_EMIT timedOut();
    });
}

void ThankYouScreenState::showing(QQuickWindow *window)
{
    // Repeated calls neither restart a running count nor wait for a second frame.
    if (m_done || m_timer.isActive() || m_frame)
        return;
    // Off screen no frame comes: the time runs from now.
    if (!window) {
        start();
        return;
    }
    m_frame = afterNextFrame(window, this, [this] {
        m_frame = {};
        start();
    });
}

void ThankYouScreenState::start()
{
    if (m_done)
        return;
    m_timer.start();
}

void ThankYouScreenState::finish()
{
    m_done = true;
    disconnect(m_frame);
    m_frame = {};
    m_timer.stop();
}
