// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bus/ConnectivityRecords.h"
#include "bus/SignalSource.h"
#include "core/Reply.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

// Client of the station's connectivity service "com.Tavik.Connectivity.Manager": four method
// calls and two property reads as asynchronous operations, its five signals as sources.
// Nothing is sent on the bus before the first call or subscription.
class ComTavikConnectivityManager : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kService = "com.Tavik.Connectivity.Manager";
    static constexpr const char *kInterface = "com.Tavik.Connectivity.Manager";

    ComTavikConnectivityManager(QDBusConnection bus, const QString &path, QObject *parent = nullptr);
    ~ComTavikConnectivityManager() override;

    SignalSource<ComTavikConnectivityManagerAvailableBiosensors> &availableBiosensors() { return m_availableBiosensors; }
    SignalSource<ComTavikConnectivityManagerAvailableScales> &availableScales() { return m_availableScales; }
    SignalSource<ComTavikConnectivityManagerBiosensorHealth> &biosensorHealth() { return m_biosensorHealth; }
    SignalSource<ComTavikConnectivityManagerScaleData> &scaleData() { return m_scaleData; }
    SignalSource<ComTavikConnectivityManagerScaleHealth> &scaleHealth() { return m_scaleHealth; }

    // Each completes once on ctx's thread, unless ctx is destroyed first (then never).
    void callPairScale(const QString &deviceId, QObject *ctx, std::function<void(const Reply<bool> &)> done);
    void callUnpairScale(QObject *ctx, std::function<void(const Reply<bool> &)> done);
    void callPairBiosensor(const QString &deviceId, QObject *ctx, std::function<void(const Reply<bool> &)> done);
    void callUnpairBiosensor(QObject *ctx, std::function<void(const Reply<bool> &)> done);
    void getVersion(QObject *ctx, std::function<void(const Reply<QString> &)> done);
    void getBiosensor(QObject *ctx, std::function<void(const Reply<QList<BiosensorInfo>> &)> done);

private:
    void callBoolMethod(const QString &member, const QVariantList &args, QObject *ctx,
                        std::function<void(const Reply<bool> &)> done);
    // Get of one property; done receives the reply's inner value, or an error text.
    void getProperty(const QString &name, const QString &innerSignature, QObject *ctx,
                     std::function<void(const Reply<QVariant> &value)> done);

    QDBusConnection m_bus;
    QString m_path;
    ServiceOwner m_owner;
    // In the order the service's interface lists them.
    SignalSource<ComTavikConnectivityManagerAvailableBiosensors> m_availableBiosensors;
    SignalSource<ComTavikConnectivityManagerAvailableScales> m_availableScales;
    SignalSource<ComTavikConnectivityManagerBiosensorHealth> m_biosensorHealth;
    SignalSource<ComTavikConnectivityManagerScaleData> m_scaleData;
    SignalSource<ComTavikConnectivityManagerScaleHealth> m_scaleHealth;
};

// The process-wide client on dbusClient(), path "/com/Tavik/Connectivity/Manager", created at
// first use and kept for the life of the process.
ComTavikConnectivityManager &tavikConnManager();
