// SPDX-License-Identifier: GPL-3.0-or-later
#include "home/ProtocolMonitoring.h"

#include "core/Diagnostics.h"
#include "core/Instants.h"
#include "core/Preferences.h"
#include "core/WidgetNavigator.h"

#include <QCoreApplication>
#include <QQmlEngine>

// Keeps the end of the monitoring period in a preference and works out how that period is
// presented. Two free functions write the preference, and ProtocolMonitor hands them to QML,
// adding a refresh of the home screen for the survey offer. The ProtocolRules functions hold no
// state: lookOf() picks a look from two flags, and the text and colour functions read that look's
// row from partsOf().
void SetProtocolStart()
{
    Preferences::instance().write("protocol_till", instantAfterSeconds(ProtocolRules::periodSeconds));
}

void SetProtocolLater()
{
    printLine(QStringLiteral("setting 0"));
    Preferences::instance().write("protocol_till", 0);
    // Printed when the write call has returned, which does not mean that the value is stored yet.
    printLine(QStringLiteral("set 0"));
}

QString ProtocolRules::countdownText(qint64 endMs, qint64 nowMs)
{
    // Also catches an end that has already passed, where the difference is negative. From here on
    // at least one whole second is left.
    if (endMs - nowMs < 1000)
        return QStringLiteral("0s");
    qint64 rest = (endMs - nowMs) / 1000;
    // Split the way a days/hours/minutes/seconds display does: a unit is present when it or a
    // larger one is.
    const bool hasDays = rest >= 86400;
    rest %= 86400;
    const bool hasHours = rest >= 3600 || hasDays;
    const qint64 hours = rest / 3600;
    rest %= 3600;
    const bool hasMinutes = rest >= 60 || hasHours;
    const qint64 minutes = rest / 60;
    const qint64 seconds = rest % 60;
    // One is added even when nothing is left over: 3700 s has hours 1 and gives "2h", and exactly
    // 60 s gives "2m". Seconds are shown as they are, so 59 s gives "59s".
    if (hasHours && hours >= 1)
        return QString::number(hours + 1) + QLatin1Char('h');
    if (hasMinutes && minutes >= 1)
        return QString::number(minutes + 1) + QLatin1Char('m');
    return QString::number(seconds) + QLatin1Char('s');
}

ProtocolRules::Look ProtocolRules::lookOf(bool running, bool pending)
{
    return running ? Look::Active : pending ? Look::Pending : Look::Inactive;
}

namespace {

// What each look shows: the status text, and the theme colours of the label and the status.
struct LookParts {
    const char *statusText;
    const char *labelColorRole;
    const char *statusColorRole;
};

LookParts partsOf(ProtocolRules::Look look)
{
    switch (look) {
    case ProtocolRules::Look::Active:
        return {"Active", "onBackground", "protocolActive"};
    case ProtocolRules::Look::Pending:
        return {"Tap to start", "protocolPending", "protocolPending"};
    case ProtocolRules::Look::Inactive:
        // Leaves the switch for the return below, which also serves a value outside the enum.
        break;
    }
    return {"Inactive", "protocolInactive", "protocolInactive"};
}

} // namespace

QString ProtocolRules::statusText(Look look)
{
    return QString::fromLatin1(partsOf(look).statusText);
}

QString ProtocolRules::labelColorRole(Look look)
{
    return QString::fromLatin1(partsOf(look).labelColorRole);
}

QString ProtocolRules::statusColorRole(Look look)
{
    return QString::fromLatin1(partsOf(look).statusColorRole);
}

ProtocolMonitor::ProtocolMonitor(QObject *parent)
    : QObject(parent)
{
}

ProtocolMonitor &ProtocolMonitor::instance()
{
    // Made on first use and owned by the application object, so the first call has to come after
    // that object exists.
    static ProtocolMonitor *monitor = new ProtocolMonitor(QCoreApplication::instance());
    return *monitor;
}

ProtocolMonitor *ProtocolMonitor::create(QQmlEngine *, QJSEngine *)
{
    ProtocolMonitor *monitor = &instance();
    // Without this the QML engine could take ownership and delete an object that C++ callers share
    // through instance().
    QQmlEngine::setObjectOwnership(monitor, QQmlEngine::CppOwnership);
    return monitor;
}

void ProtocolMonitor::startFromSurveyOffer()
{
    ::SetProtocolStart();
    // Raised after the write has been issued, so that the reload it causes does not run ahead of
    // the new value.
    WidgetNavigator::instance().raiseRefreshPref();
}

void ProtocolMonitor::deferFromSurveyOffer()
{
    ::SetProtocolLater();
    WidgetNavigator::instance().raiseRefreshPref();
}
