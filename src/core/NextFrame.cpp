// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/NextFrame.h"

#include <QQuickWindow>

#include <memory>

QMetaObject::Connection afterNextFrame(QQuickWindow *window, QObject *context, std::function<void()> then)
{
    if (!window || !context)
        return {};
    struct Pending {
        QMetaObject::Connection connection;
        std::function<void()> then;
    };
    auto pending = std::make_shared<Pending>();
    pending->then = std::move(then);
    // Under the threaded render loop frameSwapped comes from the render thread, and each swap
    // queues one call to the context's thread: several can be queued before the first runs, and
    // a queued call still runs after its connection is gone. So every call checks the
    // connection itself: the first run ends it, and so does a caller's disconnect.
    pending->connection = QObject::connect(window, &QQuickWindow::frameSwapped, context, [pending] {
        const std::shared_ptr<Pending> self = pending; // disconnecting may free this slot's captures
        if (!self->connection)
            return;
        QObject::disconnect(self->connection);
        const std::function<void()> run = std::move(self->then);
        run();
    });
    window->update();
    return pending->connection;
}
