// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Diagnostics.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <utility>

class WallClockTimer;

// State of the home screen: the clock texts, the three task tiles that light up at stored due
// instants, and the protocol monitoring area. The view binds to the properties and forwards taps
// to the invokables; dialogs are asked for with the show...() signals.
//
// Created by HomeScreen.qml, which lives for the process; set up when the component completes
// (C++ users call setUp()).
class HomeScreenState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The clock, "hh:mm" (12-hour, no AM/PM marker).
    Q_PROPERTY(QString timeText READ timeText NOTIFY clockChanged)
    /// The weekday, "EEEE".
    Q_PROPERTY(QString dayText READ dayText NOTIFY clockChanged)
    /// The date, "yMMMMd".
    Q_PROPERTY(QString dateText READ dateText NOTIFY clockChanged)
    /// The "Survey" tile is on.
    Q_PROPERTY(bool surveyActive READ surveyActive NOTIFY tilesChanged)
    /// The "Weigh In" tile is on.
    Q_PROPERTY(bool weighInActive READ weighInActive NOTIFY tilesChanged)
    /// The "FollowUp" tile is on.
    Q_PROPERTY(bool followUpActive READ followUpActive NOTIFY tilesChanged)
    /// The monitoring period is running (the area shows "Active" and the countdown).
    Q_PROPERTY(bool protocolRunning READ protocolRunning NOTIFY protocolChanged)
    /// The monitoring waits to be started by a tap ("Tap to start").
    Q_PROPERTY(bool protocolPending READ protocolPending NOTIFY protocolChanged)
    /// End of the running period, epoch milliseconds.
    Q_PROPERTY(qint64 protocolDateTime READ protocolDateTime NOTIFY protocolChanged)
    /// The countdown text of the running period, refreshed every second while it runs.
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY countdownTextChanged)
    /// Something on the page pulses (a tile that is on, or the pending protocol text); the
    /// view runs its animation only then.
    Q_PROPERTY(bool pulsing READ pulsing NOTIFY pulsingChanged)
    /// The ten menu tiles in order, each { title, icon (Material Icons glyph), litColorRole (the
    /// theme colour of the tile when on) }.
    Q_PROPERTY(QVariantList tiles READ tiles CONSTANT)
    /// Per tile, in the order of tiles, whether it is on.
    Q_PROPERTY(QVariantList tilesOn READ tilesOn NOTIFY tilesChanged)
    /// The protocol area's status text: "Active", "Tap to start" or "Inactive".
    Q_PROPERTY(QString protocolStatusText READ protocolStatusText NOTIFY protocolChanged)
    /// Theme colour roles of the protocol area's label and status text.
    Q_PROPERTY(QString protocolLabelColorRole READ protocolLabelColorRole NOTIFY protocolChanged)
    Q_PROPERTY(QString protocolStatusColorRole READ protocolStatusColorRole NOTIFY protocolChanged)
    /// The status text pulses (the period waits for a tap).
    Q_PROPERTY(bool protocolStatusPulses READ protocolStatusPulses NOTIFY protocolChanged)
public:
    // One menu tile: what it shows and which task lights it (None: never on).
    struct Tile {
        QString title;
        QString icon;
        QString litColorRole;
        enum Task { None, Survey, WeighIn, FollowUp } task;
    };
    // The menu, position 1 first.
    static const QList<Tile> &tileTable();

    enum Key { SurveyKey, FollowUpKey, WeighInKey };
    Q_ENUM(Key)

    explicit HomeScreenState(QObject *parent = nullptr);
    ~HomeScreenState() override;

    // Set-up: subscriptions, clock, first loads and the periodic work. Runs once.
    void setUp();

    QString timeText() const { return m_timeText; }
    QString dayText() const { return m_dayText; }
    QString dateText() const { return m_dateText; }
    bool surveyActive() const { return m_surveyActive; }
    bool weighInActive() const { return m_weighInActive; }
    bool followUpActive() const { return m_followUpActive; }
    bool protocolRunning() const { return m_protocolRunning; }
    bool protocolPending() const { return m_protocolPending; }
    qint64 protocolDateTime() const { return m_protocolDateTime; }
    QString countdownText() const { return m_countdownText; }
    bool pulsing() const;
    static QVariantList tiles();
    QVariantList tilesOn() const;
    // Whether the tile at position (1 to 10) is on.
    bool tileOn(int position) const;
    QString protocolStatusText() const;
    QString protocolLabelColorRole() const;
    QString protocolStatusColorRole() const;
    bool protocolStatusPulses() const;

    // The clock's texts for an instant.
    static QString formatDateTime(qint64 epochMs); // "hh:mm"
    static QString getDate(qint64 epochMs);        // "EEEE"
    static QString getMonthYear(qint64 epochMs);   // "yMMMMd"

    /// Reads the three due instants and schedules each tile to turn on at its instant.
    Q_INVOKABLE void loadPref();
    /// The test activation: all tiles off, survey due in 1 s, weigh-in in 7 s.
    Q_INVOKABLE void testloadPref();
    /// Tap on the "Survey" (crucial false) or "FollowUp" (crucial true) tile.
    Q_INVOKABLE void startSurvey(bool crucial = false);
    /// Tap on the "Weigh In" tile: asks for the "Step on Scale" prompt.
    Q_INVOKABLE void startWeigh();
    /// "Continue" in the "Step on Scale" prompt: next weigh-in due in 7 s, tile off until then.
    /// The view closes the prompt.
    Q_INVOKABLE void continueWeigh();
    /// Tap on a menu tile by position (1 to 10); off tiles and tiles without a task do nothing.
    Q_INVOKABLE void tapTile(int position);

    /// Reloads "protocol_till" and moves the protocol area accordingly.
    Q_INVOKABLE void loadProtocolPref();
    /// Tap anywhere on the protocol area.
    Q_INVOKABLE void protocolOnTap();
    /// "Start" in the offer opened from the protocol area. The view closes the offer.
    Q_INVOKABLE void startProtocolFromOffer();

    // QQmlParserStatus
    void classBegin() override {}
    void componentComplete() override { setUp(); }

Q_SIGNALS:
    void clockChanged();
    void tilesChanged();
    void protocolChanged();
    void countdownTextChanged();
    void pulsingChanged();

    /// Show the "Step on Scale" prompt.
    void showStepOnScale();
    /// Show the "Protocol Monitoring Running" message.
    void showProtocolRunning();
    /// Show the monitoring offer (wtachDialog) for a pending period.
    void showProtocolOffer();
    /// The period has ended: show the "Protocol Monitoring Complete" message.
    void showProtocolComplete();
    /// A lit survey tile was tapped: start the survey controller in this mode (it clears the
    /// due instant) and open the first question.
    void surveyStarting(bool crucial);
    /// The watch information was read and asks for a redraw.
    void watchInfoUpdated();

private:
    void getTime();
    void armClock();
    void setTile(Key key, bool on);
    void scheduleTile(Key key, qint64 instant);
    void setProtocol(bool running, bool pending);
    void refreshCountdown();
    void completeProtocol();
    void updateWatchInfo();

    QString m_timeText;
    QString m_dayText;
    QString m_dateText;
    bool m_surveyActive = false;
    bool m_weighInActive = false;
    bool m_followUpActive = false;
    bool m_protocolRunning = false;
    bool m_protocolPending = false;
    qint64 m_protocolDateTime = 0;
    QString m_countdownText = QStringLiteral("0s");
    bool m_setUp = false;

    WallClockTimer *m_clockTimer = nullptr;
    QTimer m_prefTimer;
    RepeatedFailure m_loadPrefFailure{QStringLiteral("loadPref")};
    QTimer m_watchInfoTimer;
    QTimer m_countdownTimer;
    // The pending completion of the running period; replaced by every load of a running period.
    std::unique_ptr<WallClockTimer> m_schedulerWatchComplete;
    // One pending turn-on action per tile and instant, however often the instant is read.
    QMap<std::pair<int, qint64>, QPointer<WallClockTimer>> m_pendingTiles;
};
