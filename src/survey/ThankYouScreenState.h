// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The thank-you page's 15 seconds. They are counted on the wall clock from the first frame
// that shows the page: a QML Timer runs on the animation clock, which falls behind real time
// whenever frames come slower than the clock assumes, and a count started at the page's
// creation would include the transition before it is seen.
class ThankYouScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
public:
    static constexpr int kTimeoutMs = 15000;

    explicit ThankYouScreenState(QObject *parent = nullptr);

    /// The page is being shown in window: the count starts with the next frame it draws
    /// (at once without a window).
    Q_INVOKABLE void showing(QQuickWindow *window);
    /// "Finish": the timeout will not come any more.
    Q_INVOKABLE void finish();

Q_SIGNALS:
    /// 15 seconds since the page was first drawn: return to the home screen.
    void timedOut();

private:
    void start();

    QTimer m_timer;
    QMetaObject::Connection m_frame;
    bool m_done = false;
};
