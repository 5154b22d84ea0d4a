// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaObject>

#include <functional>

class QObject;
class QQuickWindow;

// Runs `then` on context's thread once window has drawn its next frame, and asks it for one.
// Without a window, `then` runs at once. The connection returned cancels it when disconnected.
QMetaObject::Connection afterNextFrame(QQuickWindow *window, QObject *context, std::function<void()> then);
