// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaObject>

#include <functional>

class QObject;
class QQuickWindow;

// Runs `then` once, on context's thread, after window has drawn its next frame, and asks it for
// one; whichever thread draws, and however many frames come before context's thread gets to it.
// Without a window nothing runs: no frame will come. The connection returned cancels it when
// disconnected, also once the frame has been drawn but `then` has not run yet.
QMetaObject::Connection afterNextFrame(QQuickWindow *window, QObject *context, std::function<void()> then);
