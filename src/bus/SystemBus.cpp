// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/SystemBus.h"

// Resolves the system bus address and opens one named connection to it, which later calls share.
QString systemBusAddress()
{
    const QString env = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    // A variable set to an empty string counts as unset.
    return env.isEmpty() ? QStringLiteral("unix:path=/var/run/dbus/system_bus_socket") : env;
}

QDBusConnection dbusClient()
{
    static const QDBusConnection connection =
        QDBusConnection::connectToBus(systemBusAddress(), QStringLiteral("tavik-system-bus"));
    return connection;
}
