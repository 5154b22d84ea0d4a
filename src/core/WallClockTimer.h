// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Runs a task once at a wall-clock instant (epoch milliseconds). An instant that has passed
// runs on the next turn of the event loop. Unlike QTimer, which counts elapsed time, it follows
// the real-time clock: when the clock is stepped (NTP, the user, a resume) the task still runs
// at the right wall time. Destroying the timer (or its parent) cancels the task.
class WallClockTimer : public QObject
{
    Q_OBJECT
public:
    explicit WallClockTimer(QObject *parent = nullptr);
    ~WallClockTimer() override;

    // Arms the timer; a timer that is armed again forgets its earlier instant.
    void start(qint64 epochMs, std::function<void()> task);
    void cancel();
    bool isActive() const { return m_active; }
    qint64 instant() const { return m_instant; }

    // Convenience: a timer parented to context that runs task at epochMs and then deletes itself.
    static WallClockTimer *singleShot(qint64 epochMs, QObject *context, std::function<void()> task);

Q_SIGNALS:
    // The real-time clock was set (stepped); emitted while the timer is armed.
    void clockStepped();

private:
    void arm();
    // Runs the task at the instant through an elapsed-time timer, after one printed line
    // naming the call that failed.
    void armFallback(const QString &what, int error);
    void closeDescriptor();
    void onReadable();
    void fire();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    std::function<void()> m_task;
    qint64 m_instant = 0;
    bool m_active = false;
    bool m_deleteAfterFire = false;
    int m_generation = 0;
};
