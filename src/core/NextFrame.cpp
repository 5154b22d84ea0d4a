// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/NextFrame.h"

#include <QQuickWindow>

#include <memory>

QMetaObject::Connection afterNextFrame(QQuickWindow *window, QObject *context, std::function<void()> then)
{
    if (!window) {
        then();
        return {};
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    // frameSwapped may come from the render thread; the context's connection queues it to its
    // own thread.
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, context, [connection, then] {
        // Disconnecting may free this slot's captures: run from a copy.
        const std::function<void()> run = then;
        QObject::disconnect(*connection);
        run();
    });
    window->update();
    return *connection;
}
