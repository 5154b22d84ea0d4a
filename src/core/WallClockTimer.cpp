// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/WallClockTimer.h"

#include "core/Diagnostics.h"

#include <QDateTime>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

// Runs a task at a wall-clock instant, given in milliseconds since the epoch, and keeps to that
// instant when the system clock is stepped. Arming picks one of three ways: a queued call for an
// instant already reached, a kernel timer descriptor watched by the event loop, or a plain timer
// if the descriptor fails. All of them end in fire(), which disarms before it runs the task.
WallClockTimer::WallClockTimer(QObject *parent)
    : QObject(parent)
{
}

WallClockTimer::~WallClockTimer()
{
    cancel();
}

// The timer belongs to context and deletes itself after firing; a cancelled one stays until
// context is destroyed.
WallClockTimer *WallClockTimer::singleShot(qint64 epochMs, QObject *context, std::function<void()> task)
{
    auto *timer = new WallClockTimer(context);
    timer->m_deleteAfterFire = true;
    timer->start(epochMs, std::move(task));
    return timer;
}

void WallClockTimer::start(qint64 epochMs, std::function<void()> task)
{
    cancel();
    m_task = std::move(task);
    m_instant = epochMs;
    m_active = true;
    arm();
}

void WallClockTimer::cancel()
{
    m_active = false;
    // Queued single shots cannot be recalled, so they compare this number instead; the active flag
    // alone would let an old shot fire after a restart.
    ++m_generation;
    closeDescriptor();
}

void WallClockTimer::closeDescriptor()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        delete m_notifier;
        m_notifier = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void WallClockTimer::arm()
{
    // Also taken when a clock step has passed the instant. Queuing keeps the task from running
    // inside start().
    if (m_instant <= QDateTime::currentMSecsSinceEpoch()) {
        const int generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation && m_active)
                fire();
        });
        return;
    }
    // Re-arming after a clock step reuses the open descriptor and its notifier.
    if (m_fd < 0) {
        m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_fd < 0) {
            armFallback(QStringLiteral("timerfd_create"), errno);
            return;
        }
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &WallClockTimer::onReadable);
    }
    itimerspec deadline{};
    // An instant of 1500 ms becomes 1 s and 500000000 ns.
    deadline.it_value.tv_sec = time_t(m_instant / 1000);
    deadline.it_value.tv_nsec = long((m_instant % 1000) * 1000000);
    if (::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &deadline, nullptr) != 0) {
        // Saved first, since closing the descriptor may overwrite errno.
        const int error = errno;
        closeDescriptor();
        armFallback(QStringLiteral("timerfd_settime"), error);
    }
}

void WallClockTimer::armFallback(const QString &what, int error)
{
    // Without a timerfd the task still runs, at the same instant counted as elapsed time
    // (a later step of the clock is then not followed).
    printLine(QStringLiteral("Wall-clock timer: %1 failed (%2); using a plain timer")
                  .arg(what, QString::fromLocal8Bit(std::strerror(error))));
    const int generation = m_generation;
    const qint64 delay = m_instant - QDateTime::currentMSecsSinceEpoch();
    QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(0, delay)), Qt::PreciseTimer, this,
                       [this, generation] {
                           if (generation == m_generation && m_active)
                               fire();
                       });
}

void WallClockTimer::onReadable()
{
    uint64_t expirations = 0;
    const ssize_t n = ::read(m_fd, &expirations, sizeof expirations);
    if (n < 0 && errno == ECANCELED) {
        // The clock was stepped: the absolute deadline is still right, but the kernel wants it
        // set again; listeners (the clock display) may need to redraw.
        arm();
        Q_EMIT clockStepped();
        return;
    }
    // A read that finds nothing yet matches neither case, and the timer stays armed.
    if (n == sizeof expirations)
        fire();
}

void WallClockTimer::fire()
{
    cancel();
    // Held locally, because the task may call start(), which replaces m_task, or delete this
    // timer; hence also the guarded pointer below.
    auto task = std::move(m_task);
    m_task = nullptr;
    const QPointer<WallClockTimer> self(this);
    if (task)
        task();
    if (self && m_deleteAfterFire)
        deleteLater();
}
