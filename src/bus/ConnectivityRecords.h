// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QVariantList>

// The members of one "ScaleData" reading, in the order the service sends them.
struct ScaleDataBody {
    double weight = 0;
    quint32 unitCode = 0;
    quint16 contactCode = 0;
    bool progressing = false;
    bool complete = false;

    friend bool operator==(const ScaleDataBody &, const ScaleDataBody &) = default;
};

// One entry of an "AvailableScales" or "AvailableBiosensors" list.
struct AvailableDevice {
    QString deviceName;
    QString deviceId;

    friend bool operator==(const AvailableDevice &, const AvailableDevice &) = default;
};

// One element of the "Biosensor" property.
struct BiosensorInfo {
    QString first;
    qint16 second = 0;
    QString third;
    qint16 fourth = 0;

    friend bool operator==(const BiosensorInfo &, const BiosensorInfo &) = default;
};

// A received signal, copied unchanged from the bus message.
struct ConnectivitySignal {
    QString sender;
    QString path;
    QString interface;
    QString member;
    QVariantList arguments;

    void copyFrom(const QDBusMessage &message);
};

// One record type per signal of the connectivity service. body() decodes the first argument;
// records are only made from messages whose body signature is kSignature.
struct ComTavikConnectivityManagerScaleHealth : ConnectivitySignal {
    static constexpr const char *kMember = "ScaleHealth";
    static constexpr const char *kSignature = "u";
    quint32 body() const;
};

struct ComTavikConnectivityManagerScaleData : ConnectivitySignal {
    static constexpr const char *kMember = "ScaleData";
    static constexpr const char *kSignature = "(duqbb)";
    ScaleDataBody body() const;
};

struct ComTavikConnectivityManagerBiosensorHealth : ConnectivitySignal {
    static constexpr const char *kMember = "BiosensorHealth";
    static constexpr const char *kSignature = "u";
    quint32 body() const;
};

struct ComTavikConnectivityManagerAvailableScales : ConnectivitySignal {
    static constexpr const char *kMember = "AvailableScales";
    static constexpr const char *kSignature = "a(ss)";
    QList<AvailableDevice> body() const;
};

struct ComTavikConnectivityManagerAvailableBiosensors : ConnectivitySignal {
    static constexpr const char *kMember = "AvailableBiosensors";
    static constexpr const char *kSignature = "a(ss)";
    QList<AvailableDevice> body() const;
};
