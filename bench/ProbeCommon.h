// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

// Shared bits of the bench launchers. Times are CLOCK_MONOTONIC, the clock bench/run reads
// (time.monotonic_ns) just before it starts a launcher, so the two can be subtracted.
namespace probe {

inline qint64 monotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// User plus system time of this process, all threads.
inline qint64 cpuNs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A field of /proc/self/status in kB (VmRSS, VmHWM).
inline qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// One "key value" line on stdout, flushed at once: bench/run reads them as they come.
inline void report(const char *key, double value)
{
    std::printf("%s %.6f\n", key, value);
    std::fflush(stdout);
}

} // namespace probe

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

namespace probe {

// Finds a visible item by objectName anywhere in the window's scene (popups included).
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *hit = findItem(child, name))
            return hit;
    }
    return nullptr;
}

// Calls then() on the GUI thread after the first frame swapped once ready() held during the
// frame's synchronisation (the GUI thread is blocked then, so ready() may read items). The
// frame's swap time is reported as "frame_ns", the peak RSS by then as "frame_hwm_kb".
inline void afterFirstReadyFrame(QQuickWindow *window, std::function<bool()> ready, std::function<void()> then)
{
    struct State {
        std::atomic<bool> armed{false};
        std::atomic<bool> done{false};
    };
    auto state = std::make_shared<State>();
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [state, ready] {
        if (!state->armed && ready())
            state->armed = true;
    }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [state, window, then] {
        if (!state->armed || state->done.exchange(true))
            return;
        report("frame_ns", double(monotonicNs()));
        // The peak so far, before anything queued behind this frame runs.
        report("frame_hwm_kb", double(statusKb("VmHWM")));
        QMetaObject::invokeMethod(window, then, Qt::QueuedConnection);
    }, Qt::DirectConnection);
}

// Counts swapped frames from now on.
inline std::shared_ptr<std::atomic<int>> countFrames(QQuickWindow *window)
{
    auto frames = std::make_shared<std::atomic<int>>(0);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [frames] { ++*frames; }, Qt::DirectConnection);
    return frames;
}

// Idle cost: after settleMs, CPU time and frames over seconds, then quits.
inline void measureIdle(QQuickWindow *window, double seconds, int settleMs = 3000)
{
    QTimer::singleShot(settleMs, window, [window, seconds] {
        auto frames = countFrames(window);
        const qint64 cpu0 = cpuNs();
        const qint64 wall0 = monotonicNs();
        QTimer::singleShot(int(seconds * 1000), window, [frames, cpu0, wall0] {
            report("idle_cpu_ms", (cpuNs() - cpu0) / 1e6);
            report("idle_wall_ms", (monotonicNs() - wall0) / 1e6);
            report("idle_frames", *frames);
            QCoreApplication::exit(0);
        });
    });
}

} // namespace probe
