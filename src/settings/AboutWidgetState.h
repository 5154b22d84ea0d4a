// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The about page's rows, filling in after the page opens: device id at once, shell version at
// 1 s, the connectivity service's version asked for at 1.5 s, the cloud mark at 3 s. Every delay
// and reply is bound to this object, so nothing arrives after the page has closed.
class AboutWidgetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// Last four characters of the machine identifier; empty while missing.
    Q_PROPERTY(QString deviceId READ deviceId NOTIFY changed)
    /// The connectivity service's version; empty while missing.
    Q_PROPERTY(QString serviceVersion READ serviceVersion NOTIFY changed)
    /// The shell's version; empty while missing.
    Q_PROPERTY(QString shellVersion READ shellVersion NOTIFY changed)
    /// The cloud row shows its mark and accepts taps.
    Q_PROPERTY(bool cloudReady READ cloudReady NOTIFY changed)
    /// The page's rows in order, each { name (objectName), icon, label, tappable }.
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    /// Per row, the trailing value: text, or undefined while it is loading or the row has none.
    Q_PROPERTY(QVariantList rowValues READ rowValues NOTIFY changed)
    /// Per row, whether it shows the ready mark instead of a value.
    Q_PROPERTY(QVariantList rowMarked READ rowMarked NOTIFY changed)
public:
    enum Row { DeviceIdRow, ServiceRow, CloudRow, ShellRow };
    Q_ENUM(Row)

    static inline const QString machineId = QStringLiteral("abd-01");
    static inline const QString version = QStringLiteral("v0.1.2");

    explicit AboutWidgetState(QObject *parent = nullptr);

    QString deviceId() const { return m_deviceId; }
    QString serviceVersion() const { return m_serviceVersion; }
    QString shellVersion() const { return m_shellVersion; }
    bool cloudReady() const { return m_cloudReady; }
    static QVariantList rows();
    QVariantList rowValues() const;
    QVariantList rowMarked() const;

    void loadMachineId();
    /// The cloud row's tap: asks for the passcode page once the row is ready.
    Q_INVOKABLE void connectCloudQR();
    /// A tap on the row at index; only the cloud row answers.
    Q_INVOKABLE void tapRow(int index);
    /// Six digits from the passcode page: answers with verification(), and on a match asks
    /// for the QR dialog.
    Q_INVOKABLE void onPasscodeEntered(const QString &code);
    Q_INVOKABLE void onPasscodeCancelled();
    /// The text the QR code carries.
    Q_INVOKABLE QString qrPayload() const;

Q_SIGNALS:
    void changed();
    void showLockScreen();
    void closeLockScreen();
    /// The verdict on an entered passcode (the passcode page listens).
    void verification(bool accepted);
    void showQrDialog();

private:
    QString m_deviceId;
    QString m_serviceVersion;
    QString m_shellVersion;
    bool m_cloudReady = false;
};
