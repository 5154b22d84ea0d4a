// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The pulse of what is lit: while running, `value` goes from 0 to 1 in `duration` ms and back in
// the next, for ever; it is 1 while stopped. It moves in `rate` steps a second rather than at
// the display's rate: every step is a frame, which the software renderer draws on the CPU, and
// a fade this slow needs no more than a dozen steps a second. The step shown
// is the one due on the clock since the start, so a late tick skips a step instead of slowing
// the rhythm. A C++ timer rather than a QML Timer and a script: on the device each step costs a
// wake-up, and that is all it should cost.
class Pulse : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    /// One way, in ms.
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY timingChanged)
    /// Steps a second.
    Q_PROPERTY(int rate READ rate WRITE setRate NOTIFY timingChanged)
    /// 0 to 1; 1 while stopped.
    Q_PROPERTY(qreal value READ value NOTIFY valueChanged)
public:
    explicit Pulse(QObject *parent = nullptr);

    bool running() const { return m_timer.isActive(); }
    void setRunning(bool running);
    int duration() const { return m_duration; }
    void setDuration(int ms);
    int rate() const { return m_rate; }
    void setRate(int stepsPerSecond);
    qreal value() const { return m_value; }

    // The value `elapsedMs` after the start: the nearest step of a triangle wave that starts at 0.
    static qreal valueAt(qint64 elapsedMs, int duration, int rate);

Q_SIGNALS:
    void runningChanged();
    void timingChanged();
    void valueChanged();

private:
    void tick();
    void setValue(qreal value);

    int m_duration = 1000;
    int m_rate = 25;
    qreal m_value = 1;
    QTimer m_timer;
    QElapsedTimer m_clock;
};
