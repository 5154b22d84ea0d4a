// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/Pulse.h"

#include <algorithm>
#include <cmath>

// Turns elapsed time into a stepped triangle wave. The timer only decides when to look: each tick
// reads the clock and computes the value afresh through valueAt(), so no step count is kept.
// setValue() signals only real changes.
Pulse::Pulse(QObject *parent)
    : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Pulse::tick);
}

void Pulse::setRunning(bool running)
{
    if (running == this->running())
        return;
    if (running) {
        m_clock.start();
        m_timer.start(std::max(1, int(std::lround(1000.0 / m_rate))));
        // Shows the wave's start, 0, at once instead of one interval later.
        setValue(valueAt(0, m_duration, m_rate));
    } else {
        m_timer.stop();
        setValue(1);
    }
    emit runningChanged();
}

void Pulse::setDuration(int ms)
{
    ms = std::max(1, ms);
    if (ms == m_duration)
        return;
    // The clock keeps its start, so a running pulse may jump at the next tick to the phase the new
    // duration gives.
    m_duration = ms;
    emit timingChanged();
}

void Pulse::setRate(int stepsPerSecond)
{
    stepsPerSecond = std::clamp(stepsPerSecond, 1, 1000);
    if (stepsPerSecond == m_rate)
        return;
    m_rate = stepsPerSecond;
    if (running())
        m_timer.setInterval(std::max(1, int(std::lround(1000.0 / m_rate))));
    emit timingChanged();
}

qreal Pulse::valueAt(qint64 elapsedMs, int duration, int rate)
{
    const double stepMs = 1000.0 / std::max(1, rate);
    const qint64 stepsOneWay = std::max<qint64>(1, std::llround(std::max(1, duration) / stepMs));
    const qint64 cycle = 2 * stepsOneWay;
    // With 1000 ms and 25 steps a second, a step is 40 ms and a cycle 50 steps; at 1200 ms step 30
    // is past the peak at 25, so the value is (50 - 30) / 25 = 0.8.
    const qint64 step = std::llround(double(std::max<qint64>(0, elapsedMs)) / stepMs) % cycle;
    return qreal(step <= stepsOneWay ? step : cycle - step) / qreal(stepsOneWay);
}

void Pulse::tick()
{
    setValue(valueAt(m_clock.elapsed(), m_duration, m_rate));
}

void Pulse::setValue(qreal value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged();
}
