// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The power page: each tap tells the user and asks logind to act five seconds later. The
// delay runs on the logind handle, which lives as long as the process, so closing the page or
// the settings dialog does not call the action off.
class PowerWidgetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
public:
    static constexpr int delayMs = 5000;

    using QObject::QObject;

    Q_INVOKABLE void reboot();
    Q_INVOKABLE void shutdown();
};
