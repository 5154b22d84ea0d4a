// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QString>

// The system-bus address: DBUS_SYSTEM_BUS_ADDRESS when set, else the D-Bus standard's default.
QString systemBusAddress();

// The shell's shared system-bus connection (logind and the connectivity service), opened at
// first use and kept for the life of the process.
QDBusConnection dbusClient();
