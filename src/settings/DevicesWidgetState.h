#pragma once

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
    /// Devices offered for pairing: [{first: deviceName, second: deviceId}].
    Q_PROPERTY(QVariantList availableDevices READ availableDevices NOTIFY changed)
    /// Row being paired, -1 for none.
    Q_PROPERTY(int connectingIndex READ connectingIndex NOTIFY changed)
    Q_PROPERTY(bool disconnecting READ disconnecting NOTIFY changed)
    /// Title of the paired device; empty while nothing is connected.
    Q_PROPERTY(QString pairedTitle READ pairedTitle NOTIFY changed)
    /// Status rows of the paired device, in the shape StatusList takes.
    Q_PROPERTY(QVariantList pairedRows READ pairedRows NOTIFY changed)
    Q_PROPERTY(View view READ view NOTIFY changed)

public:
    explicit DevicesWidgetState(QObject *parent = nullptr);

    Device deviceType() const { return m_deviceType; }
    void setDeviceType(Device type);
    QString deviceIcon() const;
    QVariantList availableDevices() const;
    int connectingIndex() const { return m_connectingIndex; }
    bool disconnecting() const { return m_disconnecting; }
    QString pairedTitle() const { return m_pairedTitle; }
    QVariantList pairedRows() const;
    View view() const;

    /// Starts listening; QML does it when the page is complete.
    Q_INVOKABLE void start();
    // Pairs the device at index of availableDevices. (Not named connect/disconnect: QML
    // resolves those to QObject's own.)
    Q_INVOKABLE void connectDevice(int index);
    Q_INVOKABLE void disconnectDevice();

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void deviceTypeChanged();
    void changed();

private:
    struct Entry {
        QString deviceName;
        QString deviceId;
    };
    void onHealth(bool connected);
    void onList(const QList<Entry> &list);
    void onPairReply(bool ok, const QString &error);
    void onUnpairReply(bool ok, const QString &error);

    Device m_deviceType = Scale;
    bool m_started = false;
    QList<Entry> m_available;
    int m_connectingIndex = -1;
    bool m_disconnecting = false;
    QString m_pairedTitle;
};
