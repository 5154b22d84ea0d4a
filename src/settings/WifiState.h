// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/WifiListModel.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The Wi-Fi page: the networks around the device, the saved profiles, the connected network
// with its details, and joining. Reads come from the NetworkManager mirror; only methods go to
// NetworkManager. Two timers poll the mirror while the page lives: a cheap 100 ms watcher of
// the device state and a 1.5 s loop that reloads the saved profiles and keeps NetworkManager
// scanning. Every reply is bound to this object, so nothing lands after the page has gone.
class WifiState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
public:
    enum View { Unavailable, Lists, Paired };
    Q_ENUM(View)

    static constexpr int watcherIntervalMs = 100;
    static constexpr int scanIntervalMs = 1500;

private:
    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    /// Selected list: 0 "Available", 1 "Saved".
    Q_PROPERTY(int menuIndex READ menuIndex WRITE setMenuIndex NOTIFY menuIndexChanged)
    /// Rows of the Available list, strongest first, keyed by access point path (roles: key,
    /// name, strength, secured, busy, joinable, tappable). The row being joined is busy; while
    /// a join runs, no row takes taps.
    Q_PROPERTY(WifiListModel *availableModel READ availableModel CONSTANT)
    /// The Available list has no rows yet: the loading items stand in for it.
    Q_PROPERTY(bool availableLoading READ availableLoading NOTIFY listsFilledChanged)
    /// Rows of the Saved list, in NetworkManager's order, keyed by profile path. The row being
    /// forgotten is busy; while a forget dialog is open, no row takes taps.
    Q_PROPERTY(WifiListModel *savedModel READ savedModel CONSTANT)
    /// No saved profile: "No saved networks" stands in for the list.
    Q_PROPERTY(bool noSaved READ noSaved NOTIFY listsFilledChanged)
    /// A network is being joined: the Available list takes no taps.
    Q_PROPERTY(bool connecting READ connecting NOTIFY markersChanged)
    Q_PROPERTY(QString connectingSsid READ connectingSsid NOTIFY markersChanged)
    /// A forget dialog is open: the Saved list and the forget control take no taps.
    Q_PROPERTY(bool forgetting READ forgetting NOTIFY markersChanged)
    Q_PROPERTY(QString forgettingSsid READ forgettingSsid NOTIFY markersChanged)
    Q_PROPERTY(bool disconnecting READ disconnecting NOTIFY markersChanged)
    /// "Disconnect" takes taps: nothing else is being joined, forgotten or disconnected.
    Q_PROPERTY(bool canDisconnect READ canDisconnect NOTIFY markersChanged)
    /// Name of the connected network shown in the paired view.
    Q_PROPERTY(QString pairedName READ pairedName NOTIFY pairedChanged)
    /// Detail rows of the paired view, in the shape StatusList takes.
    Q_PROPERTY(QVariantList pairedRows READ pairedRows NOTIFY pairedChanged)
    /// Whether the polling timers run (false once the page has stopped).
    Q_PROPERTY(bool polling READ polling NOTIFY pollingChanged)

public:
    explicit WifiState(QObject *parent = nullptr);
    ~WifiState() override;

    View view() const;
    int menuIndex() const { return m_menuIndex; }
    void setMenuIndex(int index);
    WifiListModel *availableModel() { return &m_available; }
    WifiListModel *savedModel() { return &m_saved; }
    bool availableLoading() const { return m_available.count() == 0; }
    bool noSaved() const { return m_saved.count() == 0; }
    bool connecting() const { return m_connectingSsid.has_value(); }
    QString connectingSsid() const;
    bool forgetting() const { return m_forgettingSsid.has_value(); }
    QString forgettingSsid() const;
    bool disconnecting() const { return m_disconnecting; }
    bool canDisconnect() const { return !m_disconnecting && !forgetting() && !connecting(); }
    QString pairedName() const { return m_paired ? m_paired->name : QString(); }
    QVariantList pairedRows() const;
    bool polling() const { return m_watcher.isActive(); }

    /// Set-up: finds the wireless device, shows a connected network and starts both timers.
    Q_INVOKABLE void start();
    /// Stops both timers (the page is going).
    Q_INVOKABLE void stop();

    /// A tap on the Available row of `accessPoint`.
    Q_INVOKABLE void selectAvailable(const QString &accessPoint);
    /// The password sheet answered "Connect" with `password`; the text is not kept.
    Q_INVOKABLE void submitPassword(QString password);
    /// The password sheet closed without "Connect".
    Q_INVOKABLE void cancelPassword();

    // Not named connect/disconnect: those are QObject's own, in C++ and in QML.
    Q_INVOKABLE void disconnectNetwork();
    /// A tap on the trash icon of the Saved row of `profile`: asks through forgetRequested()
    /// whether to delete that profile.
    Q_INVOKABLE void forgetSaved(const QString &profile);
    /// "Forget Network" in the paired view: asks whether to delete the profile of the
    /// connection shown.
    Q_INVOKABLE void forgetPaired();
    /// "Forget" in the confirmation dialog: deletes the profile asked about.
    Q_INVOKABLE void confirmForget();
    /// The confirmation dialog has closed, however.
    Q_INVOKABLE void forgetDialogClosed();

    void loadSavedNetworks();

    // Secured when the WPA or RSN flags carry any of the bits 0x1 to 0x1000.
    static bool isSecured(quint32 wpaFlags, quint32 rsnFlags);

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void viewChanged();
    void menuIndexChanged();
    /// The Available rows changed (in place).
    void availableNetworksChanged();
    /// The Saved rows changed (in place).
    void savedNetworksChanged();
    void markersChanged();
    /// A list's row count changed, and with it perhaps whether it is empty.
    void listsFilledChanged();
    void pairedChanged();
    void pollingChanged();
    /// The page should open the password sheet for ssid.
    void passwordRequested(const QString &ssid, bool reEnterPassword);
    /// The page should close the password sheet (it was answered).
    void passwordSheetDone();
    /// The page should ask whether to forget ssid.
    void forgetRequested(const QString &ssid);

private:
    struct PairedNetwork {
        QString name;
        QByteArray ssid;
        QString profile; // of the connection shown: what "Forget Network" deletes
        int strength = 0;
        QString security;
        QString address;
    };
    // What "Connect" on the open sheet leads to.
    struct PendingJoin {
        QByteArray ssid;
        QString accessPoint;
        bool fromList = false;
    };

    void setPairedNetwork(const QString &activeConnection);
    // Joins the network of SSID `ssid` (the access point's own bytes) through accessPoint:
    // activates the saved profile when `exists`, else adds a profile first, secured when a
    // password is given (even an empty one), open otherwise. An empty SSID joins nothing.
    void connectNetwork(const QByteArray &ssid, const QString &accessPoint, bool exists = false,
                        std::optional<QString> password = std::nullopt);
    void watch();
    void scanLoop();
    void refreshAccessPoints();
    void reEnterPassword();
    void forgetNetwork(const QByteArray &ssid, const QString &profile);
    // Shows `rows` in the Saved list and keeps the profile a tap joins each network with.
    bool setSavedRows(const QList<WifiListModel::Row> &rows);
    void setConnectingSsid(std::optional<QByteArray> ssid);
    void setForgettingSsid(std::optional<QByteArray> ssid);
    // Marks the network being joined on the Available rows, and the one being forgotten on
    // the Saved rows.
    void markRows();
    void activate(const QString &profile, const QString &accessPoint);
    void joinFailed(const QString &operation, const QString &error);
    void skipUnreadable(const QString &profile, const QString &reason);
    // Whether the mirror already holds what the paired view shows for `active`.
    bool pairedDetailsReady(const QString &active) const;

    QString m_device;
    bool m_hasWireless = false;
    WifiListModel m_available;
    WifiListModel m_saved;
    QHash<QByteArray, QString> m_savedConnections; // SSID bytes → profile path, from the Saved rows
    quint64 m_savedGeneration = 0;  // of the newest reload started
    quint64 m_savedApplied = 0;     // of the newest reload whose rows are shown, or of a forget
    QSet<QString> m_deleting;       // profiles forgotten that NetworkManager still lists
    QSet<QString> m_reportedProfiles; // unreadable profiles already printed
    int m_menuIndex = 0;
    std::optional<QByteArray> m_connectingSsid;
    std::optional<QByteArray> m_forgettingSsid;
    QString m_forgettingProfile; // what the open forget dialog would delete
    bool m_disconnecting = false;
    std::optional<qint64> m_lastScan;
    quint32 m_lastDeviceState = 0;
    QString m_activeConnection;
    QString m_pairingConnection; // a read for the paired view is under way for this one
    QString m_pairingFailed;     // its last read failed: tried again at the next reload tick
    std::optional<PairedNetwork> m_paired;
    std::optional<PendingJoin> m_pendingJoin;
    bool m_started = false;
    QTimer m_watcher;
    QTimer m_scanLoop;
};
