// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/DeviceListModel.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The pairing page of the scale or the biosensor. It stores nothing: it shows what the
// connectivity service's next signals say, pairs the device the user taps and unpairs the
// paired one. Subscriptions and delays are bound to this object and end with the page.
class DevicesWidgetState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
public:
    enum Device { Scale, Biosensor };
    Q_ENUM(Device)
    enum View { Waiting, List, Paired };
    Q_ENUM(View)

private:
    Q_PROPERTY(Device deviceType READ deviceType WRITE setDeviceType NOTIFY deviceTypeChanged)
    /// Icon glyph of the device (Material Icons).
    Q_PROPERTY(QString deviceIcon READ deviceIcon NOTIFY deviceTypeChanged)
    /// Devices offered for pairing, rows keyed by device id (roles deviceName, deviceId,
    /// connecting); rowsTappable says whether they take taps.
    Q_PROPERTY(DeviceListModel *availableDevices READ availableDevices CONSTANT)
    /// A pairing is under way (of the device connectingId() names): no row takes taps.
    Q_PROPERTY(bool pairing READ pairing NOTIFY changed)
    Q_PROPERTY(bool disconnecting READ disconnecting NOTIFY changed)
    /// Title of the paired device; empty while nothing is connected (view says which).
    Q_PROPERTY(QString pairedTitle READ pairedTitle NOTIFY changed)
    /// Status rows of the paired device, in the shape StatusList takes.
    Q_PROPERTY(QVariantList pairedRows READ pairedRows NOTIFY changed)
    Q_PROPERTY(View view READ view NOTIFY changed)

public:
    explicit DevicesWidgetState(QObject *parent = nullptr);

    Device deviceType() const { return m_deviceType; }
    void setDeviceType(Device type);
    QString deviceIcon() const;
    DeviceListModel *availableDevices() { return &m_available; }
    // Id of the device being paired, or none. It stays while the device is absent from the
    // list: the pairing goes on until the service reports its outcome.
    const std::optional<QString> &connectingId() const { return m_available.connectingId(); }
    bool pairing() const { return connectingId().has_value(); }
    bool disconnecting() const { return m_disconnecting; }
    QString pairedTitle() const;
    QVariantList pairedRows() const;
    View view() const;

    /// Starts listening; QML does it when the page is complete.
    Q_INVOKABLE void start();
    // Pairs the listed device with this id. (Not named connect/disconnect: QML resolves
    // those to QObject's own.)
    Q_INVOKABLE void connectDevice(const QString &deviceId);
    Q_INVOKABLE void disconnectDevice();

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void deviceTypeChanged();
    void changed();

private:
    using Entry = DeviceListModel::Entry;
    void onHealth(bool connected);
    void onList(const QList<Entry> &list);
    void onPairReply(bool ok, const QString &error);
    void onUnpairReply(bool ok, const QString &error);

    Device m_deviceType = Scale;
    bool m_started = false;
    DeviceListModel m_available;
    bool m_disconnecting = false;
    bool m_paired = false; // the service reports the device connected
};
