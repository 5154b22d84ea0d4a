// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The monitoring period lives in one preference, "protocol_till": its end instant, or 0 when
// the user chose to start it later.

// Stores the end of a period that starts now (140 seconds ahead). Not waited for.
void SetProtocolStart();
// Stores 0: the period waits for the user to start it. Not waited for.
void SetProtocolLater();

namespace ProtocolRules {
// Length of a monitoring period.
constexpr qint64 periodSeconds = 140;
// The countdown text for a period ending at endMs, seen at nowMs: the largest unit present,
// counted up by one ("3m" for 140 s), seconds when under a minute, "0s" once it has ended.
// Days are not shown.
QString countdownText(qint64 endMs, qint64 nowMs);

// The protocol area's three looks.
enum class Look { Active, Pending, Inactive };
// Running wins over pending (the two are never set together).
Look lookOf(bool running, bool pending);
// "Active", "Tap to start", "Inactive".
QString statusText(Look look);
// Theme colour roles (names of the theme's colour properties) of the label
// "Protocol Monitoring" and of the status text.
QString labelColorRole(Look look);
QString statusColorRole(Look look);
} // namespace ProtocolRules

// QML face of the two writers, for the survey screens and the home screen's offer.
class ProtocolMonitor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static ProtocolMonitor &instance();
    static ProtocolMonitor *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void SetProtocolStart() { ::SetProtocolStart(); }
    Q_INVOKABLE void SetProtocolLater() { ::SetProtocolLater(); }
    /// "Start" in the offer at the end of a survey: starts the period and has the home screen
    /// reload it.
    Q_INVOKABLE void startFromSurveyOffer();
    /// "Later" in that offer: the period waits for a tap on the home screen, which reloads it.
    Q_INVOKABLE void deferFromSurveyOffer();

private:
    explicit ProtocolMonitor(QObject *parent = nullptr);
};
