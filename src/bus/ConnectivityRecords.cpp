// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/ConnectivityRecords.h"

#include <QDBusArgument>

namespace {

// The first argument as a demarshaller. The copy detaches on its first read, so a record can
// be decoded any number of times, by any number of listeners.
QDBusArgument firstArgument(const QVariantList &arguments)
{
    // An empty argument list gives a default QDBusArgument, whose current signature is empty, so
    // the signature checks in the callers fail and they return their defaults.
    return arguments.isEmpty() ? QDBusArgument() : arguments.first().value<QDBusArgument>();
}

QList<AvailableDevice> deviceList(const QVariantList &arguments)
{
    QList<AvailableDevice> devices;
    // The const matters: it selects the reading overloads of beginArray() and beginStructure(),
    // where a non-const object would get the writing ones.
    const QDBusArgument arg = firstArgument(arguments);
    // Another signature and a list without devices give the same empty result.
    if (arg.currentSignature() != QLatin1String("a(ss)"))
        return devices;
    arg.beginArray();
    while (!arg.atEnd()) {
        AvailableDevice device;
        arg.beginStructure();
        arg >> device.deviceName >> device.deviceId;
        arg.endStructure();
        devices.append(device);
    }
    arg.endArray();
    return devices;
}

} // namespace

void ConnectivitySignal::copyFrom(const QDBusMessage &message)
{
    // For a received signal this is the sender's unique bus name, not the well-known service name.
    sender = message.service();
    path = message.path();
    interface = message.interface();
    member = message.member();
    arguments = message.arguments();
}

quint32 ComTavikConnectivityManagerScaleHealth::body() const
{
    // A missing or unconvertible argument also gives 0, so a caller cannot tell it from a sent 0.
    return arguments.isEmpty() ? 0 : arguments.first().toUInt();
}

ScaleDataBody ComTavikConnectivityManagerScaleData::body() const
{
    ScaleDataBody body;
    const QDBusArgument arg = firstArgument(arguments);
    if (arg.currentSignature() != QLatin1String(kSignature))
        return body;
    arg.beginStructure();
    // Each member's type picks the read, so types and order must both follow "(duqbb)".
    arg >> body.weight >> body.unitCode >> body.contactCode >> body.progressing >> body.complete;
    arg.endStructure();
    return body;
}

quint32 ComTavikConnectivityManagerBiosensorHealth::body() const
{
    return arguments.isEmpty() ? 0 : arguments.first().toUInt();
}

QList<AvailableDevice> ComTavikConnectivityManagerAvailableScales::body() const
{
    return deviceList(arguments);
}

QList<AvailableDevice> ComTavikConnectivityManagerAvailableBiosensors::body() const
{
    return deviceList(arguments);
}
