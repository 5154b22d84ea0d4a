// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/TransientMessages.h"

#include <QCoreApplication>
#include <QQmlEngine>

// Relays message requests from C++ and QML through one shared object, whose signal carries the
// text and duration to whatever is connected.
TransientMessages::TransientMessages(QObject *parent)
    : QObject(parent)
{
}

TransientMessages &TransientMessages::instance()
{
    // Parented to the application object, so that object should exist before the first call.
    static TransientMessages *messages = new TransientMessages(QCoreApplication::instance());
    return *messages;
}

TransientMessages *TransientMessages::create(QQmlEngine *, QJSEngine *)
{
    TransientMessages *messages = &instance();
    // Keeps the QML engine from deleting an object that C++ callers also use.
    QQmlEngine::setObjectOwnership(messages, QQmlEngine::CppOwnership);
    return messages;
}

void TransientMessages::show(const QString &text, int durationMs)
{
    Q_EMIT messageRequested(text, qMax(1, durationMs));
}
