// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "devices/DeviceStatus.h"
#include "devices/StatusState.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <optional>

// State of the status bar: the network indicator (NetworkManager's global state, polled every
// 2 s from the mirror), the watch and scale indicators (health signals), and the rule that
// opens one weighing dialog at a time while the scale transmits.
class StatusBarState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// NetworkManager's global state as last seen by the poll (0 until then).
    Q_PROPERTY(quint32 networkState READ networkState NOTIFY networkChanged)
    /// Material Icons glyph of the network indicator.
    Q_PROPERTY(QString wifiIcon READ wifiIcon NOTIFY networkChanged)
    /// Look of the network indicator.
    Q_PROPERTY(StatusStateNs::StatusState wifiStatus READ wifiStatus NOTIFY networkChanged)
    /// Look of the watch indicator.
    Q_PROPERTY(StatusStateNs::StatusState watchStatus READ watchStatus NOTIFY watchStatusChanged)
    /// Look of the scale indicator.
    Q_PROPERTY(StatusStateNs::StatusState scaleStatus READ scaleStatus NOTIFY scaleStatusChanged)
    /// A weighing dialog opened from here has not completed yet.
    Q_PROPERTY(bool measuringDialogOpen READ measuringDialogOpen NOTIFY measuringDialogOpenChanged)
public:
    struct WifiEntry {
        QString icon;
        StatusState state;
    };
    // The indicator for a NetworkManager global state; states without an entry look unknown.
    static WifiEntry wifiConnectivityIcon(quint32 nmState);
    // "connectedGlobal", "disconnecting", ... ("unknown" for any other number).
    static QString networkStateName(quint32 nmState);

    explicit StatusBarState(QObject *parent = nullptr);

    // Runs the first poll, starts the timer and subscribes to the health signals.
    void setUp();

    quint32 networkState() const { return m_networkState; }
    QString wifiIcon() const { return m_wifiEntry.icon; }
    StatusState wifiStatus() const { return m_wifiEntry.state; }
    StatusState watchStatus() const;
    StatusState scaleStatus() const;
    bool measuringDialogOpen() const { return m_measuringDialogOpen; }

    /// The weighing dialog opened on openMeasuringDialog() has closed, however it was closed.
    Q_INVOKABLE void measuringDialogClosed();

    // Health values as the signals deliver them (public so that the rules can be driven alone).
    void showScaleHealth(DeviceStatusNs::scaleStatus status);
    void showBiosensorHealth(biosensorStatus status);

    void classBegin() override {}
    void componentComplete() override { setUp(); }

Q_SIGNALS:
    void networkChanged();
    void watchStatusChanged();
    void scaleStatusChanged();
    void measuringDialogOpenChanged();
    /// Open the weighing dialog on the connectivity service's ScaleData source.
    void openMeasuringDialog();

private:
    void updateWifiStatus();
    // The bar was redrawn: a scale still transmitting asks for a dialog if none is open.
    void rebuilt();

    quint32 m_networkState = 0;
    WifiEntry m_wifiEntry;
    QTimer m_wifiTimer;
    bool m_measuringDialogOpen = false;
    std::optional<DeviceStatusNs::scaleStatus> m_scale;
    std::optional<biosensorStatus> m_biosensor;
    bool m_setUp = false;
};
