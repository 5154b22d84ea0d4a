// SPDX-License-Identifier: GPL-3.0-or-later
#include "home/HomeScreenState.h"

#include "bus/ComTavikConnectivityManager.h"
#include "core/Diagnostics.h"
#include "core/Reply.h"
#include "core/DateFormats.h"
#include "core/Diagnostics.h"
#include "core/Instants.h"
#include "core/Preferences.h"
#include "core/TimeZones.h"
#include "core/WallClockTimer.h"
#include "core/WidgetNavigator.h"
#include "home/ProtocolMonitoring.h"

#include <QDateTime>

namespace {

// Due instants are read again at this interval, so one stored by other code reaches its tile
// within about half a minute.
constexpr int prefReloadMs = 30 * 1000;
constexpr int watchInfoMs = 600 * 1000;
constexpr qint64 minuteMs = 60 * 1000;

// Name of the stored preference that holds a tile's due instant. testloadPref and continueWeigh
// write the same names as literals, so a rename has to be made there as well.
const char *keyName(HomeScreenState::Key key)
{
    switch (key) {
    case HomeScreenState::SurveyKey:
        return "survey_at";
    case HomeScreenState::FollowUpKey:
        return "crucial_symptoms_at";
    case HomeScreenState::WeighInKey:
        return "measure_weight_at";
    }
    return "";
}

} // namespace

// Only configures the timers. setUp starts the two reload timers, and setProtocol starts and stops
// the countdown.
HomeScreenState::HomeScreenState(QObject *parent)
    : QObject(parent)
{
    m_prefTimer.setInterval(prefReloadMs);
    connect(&m_prefTimer, &QTimer::timeout, this, &HomeScreenState::loadPref);
    m_watchInfoTimer.setInterval(watchInfoMs);
    connect(&m_watchInfoTimer, &QTimer::timeout, this, &HomeScreenState::updateWatchInfo);
    m_countdownTimer.setInterval(1000);
    connect(&m_countdownTimer, &QTimer::timeout, this, &HomeScreenState::refreshCountdown);
}

// Defined here because the header only forward-declares WallClockTimer, and the unique_ptr member
// needs the complete type to delete it.
HomeScreenState::~HomeScreenState() = default;

bool HomeScreenState::pulsing() const
{
    // A running period does not pulse, only a pending one. Code that changes one of these flags
    // compares this value before and after, so that pulsingChanged is emitted only when the
    // combined result flips.
    return m_surveyActive || m_weighInActive || m_followUpActive || m_protocolPending;
}

void HomeScreenState::setUp()
{
    // A second run would connect the signals twice, and each would then be handled twice.
    if (m_setUp)
        return;
    m_setUp = true;
    printLine(QStringLiteral("print init started"));
    m_schedulerWatchComplete = std::make_unique<WallClockTimer>();

    WidgetNavigator &navigator = WidgetNavigator::instance();
    connect(&navigator, &WidgetNavigator::signalStartTestChanged, this, [this] {
        printLine(QStringLiteral("signalStartTest"));
        loadProtocolPref();
        testloadPref();
    });
    connect(&navigator, &WidgetNavigator::signalRefreshPrefChanged, this, [this] {
        printLine(QStringLiteral("signalRefreshPref"));
        loadProtocolPref();
    });

    // Fills the texts now, since the clock timer first runs at the next minute boundary.
    getTime();
    // The clock turns over at the wall clock's minute boundaries, also after the clock is set.
    m_clockTimer = new WallClockTimer(this);
    // The armed instant belongs to the old time. If the clock is set back from 10:05 to 09:00, the
    // timer would otherwise wait for 10:06 and the display would stand still for an hour.
    connect(m_clockTimer, &WallClockTimer::clockStepped, this, [this] {
        getTime();
        armClock();
    });
    armClock();
    // A new time zone shows at once, not at the next minute.
    connect(&TimeZones::instance(), &TimeZones::changed, this, [this] {
        getTime();
        armClock();
    });

    // The first load is made directly because the repeating timer first ticks after a full
    // interval.
    loadPref();
    loadProtocolPref();
    m_prefTimer.start();
    updateWatchInfo();
    m_watchInfoTimer.start();
}

QString HomeScreenState::formatDateTime(qint64 epochMs)
{
    return DateFormats::pattern(epochMs, QStringLiteral("hh:mm"));
}

QString HomeScreenState::getDate(qint64 epochMs)
{
    return DateFormats::pattern(epochMs, QStringLiteral("EEEE"));
}

QString HomeScreenState::getMonthYear(qint64 epochMs)
{
    return DateFormats::skeleton(epochMs, QStringLiteral("yMMMMd"));
}

void HomeScreenState::getTime()
{
    // Read once, so the three texts describe the same moment even around midnight.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_timeText = formatDateTime(now);
    m_dayText = getDate(now);
    m_dateText = getMonthYear(now);
    Q_EMIT clockChanged();
}

void HomeScreenState::armClock()
{
    // Integer division drops the part of the minute already gone: 125000 / 60000 is 2, plus 1 is
    // 3, giving 180000. Exactly on a boundary, 120000 also gives 180000, so the minute that has
    // just begun is not armed again.
    const qint64 next = (QDateTime::currentMSecsSinceEpoch() / minuteMs + 1) * minuteMs;
    // The timer runs once, so its task arms the next minute. Arming from elsewhere replaces the
    // earlier instant, which keeps this to one chain of updates.
    m_clockTimer->start(next, [this] {
        getTime();
        armClock();
    });
}

// Setting a tile to the state it already has emits nothing. Lighting a second tile emits
// tilesChanged but not pulsingChanged, because the page was pulsing already.
void HomeScreenState::setTile(Key key, bool on)
{
    const bool wasPulsing = pulsing();
    bool *flag = key == SurveyKey ? &m_surveyActive : key == FollowUpKey ? &m_followUpActive : &m_weighInActive;
    if (*flag == on)
        return;
    *flag = on;
    Q_EMIT tilesChanged();
    if (wasPulsing != pulsing())
        Q_EMIT pulsingChanged();
}

void HomeScreenState::scheduleTile(Key key, qint64 instant)
{
    const auto id = std::make_pair(int(key), instant);
    // The value is null both when the pair was never added and when its timer has been destroyed;
    // either way a new timer is made. A different instant for the same tile gets its own timer
    // beside the earlier one.
    if (m_pendingTiles.value(id))
        return;
    auto *timer = new WallClockTimer(this);
    m_pendingTiles.insert(id, timer);
    timer->start(instant, [this, key, id, timer] {
        // The entry goes before the tile is lit, so a later load that still finds this instant
        // stored can schedule it again and relight a tile that was switched off.
        m_pendingTiles.remove(id);
        // Deletion is deferred because this task is being run by that very timer.
        timer->deleteLater();
        setTile(key, true);
    });
}

void HomeScreenState::loadPref()
{
    Preferences::instance().readAll(this, [this](const Reply<Preferences::Map> &snapshot) {
        // The reload runs every 30 s: a store that keeps failing is said once.
        if (!snapshot.ok) {
            m_loadPrefFailure.failed(snapshot.error);
            return;
        }
        // The first unreadable instant ends the load: tiles before it in this order are already
        // scheduled, those after it wait for a later load. Success is noted only when all three
        // could be read.
        for (Key key : {SurveyKey, FollowUpKey, WeighInKey}) {
            const Reply<qint64> instant = Preferences::instantOf(snapshot.value, keyName(key));
            if (!instant.ok) {
                m_loadPrefFailure.failed(instant.error);
                return;
            }
            // Zero means that nothing is due; testloadPref stores it for the follow-up.
            if (instant.value != 0)
                scheduleTile(key, instant.value);
        }
        m_loadPrefFailure.succeeded();
    });
}

void HomeScreenState::testloadPref()
{
    const bool wasPulsing = pulsing();
    // The flags are cleared together rather than through setTile, so the view gets one
    // tilesChanged for all three.
    m_surveyActive = m_followUpActive = m_weighInActive = false;
    Q_EMIT tilesChanged();
    if (wasPulsing != pulsing())
        Q_EMIT pulsingChanged();

    printLine(DateFormats::pattern(QDateTime::currentMSecsSinceEpoch(),
                                   QStringLiteral("yyyy-MM-dd \u2013 kk:mm:ss")));
    // The same base serves the stored and the scheduled instants. They are then equal, and a
    // reload while a timer is pending finds its pair and adds no second one.
    const qint64 now = instantNow();
    Preferences &prefs = Preferences::instance();
    prefs.write("survey_at", now + 1000);
    prefs.write("crucial_symptoms_at", 0);
    prefs.write("crucial_symptoms", Preferences::Map::array());
    prefs.write("measure_weight_at", now + 7000);
    // Scheduled directly, as waiting for the next periodic load could take far longer than the one
    // second wanted.
    scheduleTile(SurveyKey, now + 1000);
    scheduleTile(WeighInKey, now + 7000);
}

void HomeScreenState::startSurvey(bool crucial)
{
    // The survey starter clears the due instant (keeping it when the questions cannot be read)
    // and opens the first question; a kept instant lights the tile again at the next load.
    Q_EMIT surveyStarting(crucial);
    setTile(crucial ? FollowUpKey : SurveyKey, false);
}

void HomeScreenState::startWeigh()
{
    // Tile and stored instant stay as they are until continueWeigh, so closing the prompt without
    // continuing leaves the weigh-in due.
    Q_EMIT showStepOnScale();
}

void HomeScreenState::continueWeigh()
{
    const qint64 due = instantAfterSeconds(7);
    // Replaces the instant that lit the tile; if that stayed stored, the next load would light the
    // tile again at once.
    Preferences::instance().write("measure_weight_at", due);
    setTile(WeighInKey, false);
    scheduleTile(WeighInKey, due);
}

// These positions follow the rows of tileTable, where Weigh In is 2 and FollowUp is 3, not the
// order of Key. tileOn looks the task up in the table but this switch does not, so reordering the
// rows means changing both.
void HomeScreenState::tapTile(int position)
{
    switch (position) {
    case 1:
        if (m_surveyActive)
            startSurvey(false);
        break;
    case 2:
        if (m_weighInActive)
            startWeigh();
        break;
    case 3:
        if (m_followUpActive)
            startSurvey(true);
        break;
    default:
        break; // tiles 4 to 10 have no task
    }
}

// The one place that changes the two protocol flags; its callers never set both. It emits
// protocolChanged even when the flags stay the same, because a reload may have moved the end of
// the period.
void HomeScreenState::setProtocol(bool running, bool pending)
{
    const bool wasPulsing = pulsing();
    m_protocolRunning = running;
    m_protocolPending = pending;
    Q_EMIT protocolChanged();
    if (wasPulsing != pulsing())
        Q_EMIT pulsingChanged();
    if (running) {
        // Shows the right text immediately instead of after the first one-second tick.
        refreshCountdown();
        m_countdownTimer.start();
    } else {
        m_countdownTimer.stop();
    }
}

void HomeScreenState::refreshCountdown()
{
    // Worked out from the end and the current time rather than counted down, so late ticks do not
    // add up to an error.
    const QString text = ProtocolRules::countdownText(m_protocolDateTime, QDateTime::currentMSecsSinceEpoch());
    if (text == m_countdownText)
        return;
    m_countdownText = text;
    Q_EMIT countdownTextChanged();
}

// A stored end in the future means running and 0 means pending. A missing, null, -1 or past value
// leaves the area as it is. With the time at 1000, 5000 starts the countdown, 0 waits for a tap
// and 600 changes nothing.
void HomeScreenState::loadProtocolPref()
{
    Preferences::instance().readAll(this, [this](const Reply<Preferences::Map> &snapshot) {
        if (!snapshot.ok) {
            printUnhandled(QStringLiteral("loadProtocolPref"), snapshot.error);
            return;
        }
        const auto it = snapshot.value.find("protocol_till");
        if (it == snapshot.value.end() || it->is_null()) {
            printLine(QStringLiteral("protocol_dateTime null"));
            return;
        }
        // Checked before get, which throws on a JSON string and would cut the fraction off a
        // floating-point number.
        if (!it->is_number_integer()) {
            printUnhandled(QStringLiteral("loadProtocolPref"), QStringLiteral("protocol_till is not an integer"));
            return;
        }
        const qint64 till = it->get<qint64>();
        if (till == -1) {
            printLine(QStringLiteral("protocol_dateTime null"));
            return;
        }
        printLine(QStringLiteral("protocol time: ") + QString::number(till));
        if (QDateTime::currentMSecsSinceEpoch() < till) {
            // Stored before setProtocol, whose signal and first countdown refresh both read it.
            m_protocolDateTime = till;
            setProtocol(true, false);
            // A completion scheduled by an earlier load must never run.
            m_schedulerWatchComplete = std::make_unique<WallClockTimer>();
            m_schedulerWatchComplete->start(till, [this] { completeProtocol(); });
        } else if (till == 0) {
            setProtocol(false, true);
        }
    });
}

void HomeScreenState::completeProtocol()
{
    // The flags are reset first, so whoever handles the message signal already sees an inactive
    // area. The stored end is left alone: being past, it does not restart the period at a later
    // load.
    setProtocol(false, false);
    Q_EMIT showProtocolComplete();
}

void HomeScreenState::protocolOnTap()
{
    printLine(QStringLiteral("### tappp"));
    if (m_protocolRunning)
        Q_EMIT showProtocolRunning();
    else if (m_protocolPending)
        Q_EMIT showProtocolOffer();
}

void HomeScreenState::startProtocolFromOffer()
{
    // No state is set here; the area changes only through the load that follows, which therefore
    // has to come second.
    SetProtocolStart();
    loadProtocolPref();
}

void HomeScreenState::updateWatchInfo()
{
    tavikConnManager().getBiosensor(this, [this](const Reply<QList<BiosensorInfo>> &reply) {
        if (!reply.ok) {
            printUnhandled(QStringLiteral("getBiosensor"), reply.error);
            return;
        }
        // Nothing is shown for a low value yet; the page only redraws.
        if (!reply.value.isEmpty() && reply.value.first().fourth <= 90)
            Q_EMIT watchInfoUpdated();
    });
}

const QList<HomeScreenState::Tile> &HomeScreenState::tileTable()
{
    static const QString lit = QStringLiteral("tileLitBackground");
    static const QString blank = QStringLiteral(" ");
    static const QString hollow = QStringLiteral("\ue836");
    // Built on the first call and kept, so the returned reference stays valid. A row's place is
    // its position on the screen, counted from 1.
    static const QList<Tile> table{
        {QStringLiteral("Survey"), QStringLiteral("\ue8af"), lit, Tile::Survey},
        {QStringLiteral("Weigh In"), QStringLiteral("\uf039"), lit, Tile::WeighIn},
        {QStringLiteral("FollowUp"), QStringLiteral("\ue92d"), QStringLiteral("followUpTileLitBackground"), Tile::FollowUp},
        {QStringLiteral("Sync Issue"), QStringLiteral("\ue2c1"), lit, Tile::None},
        {QStringLiteral("Approach Device"), QStringLiteral("\ue334"), lit, Tile::None},
        {blank, hollow, lit, Tile::None},
        {blank, hollow, lit, Tile::None},
        {blank, hollow, lit, Tile::None},
        {blank, hollow, lit, Tile::None},
        {blank, hollow, lit, Tile::None},
    };
    return table;
}

QVariantList HomeScreenState::tiles()
{
    // Leaves out the task, which the view does not get. The property is declared CONSTANT, so the
    // rows must not change while the program runs.
    QVariantList out;
    for (const Tile &tile : tileTable()) {
        out << QVariantMap{{QStringLiteral("title"), tile.title},
                           {QStringLiteral("icon"), tile.icon},
                           {QStringLiteral("litColorRole"), tile.litColorRole}};
    }
    return out;
}

bool HomeScreenState::tileOn(int position) const
{
    // Positions count from 1 and list indexes from 0: position 10 reads index 9, while 0 and 11
    // are turned away before at(), which requires a valid index.
    if (position < 1 || position > tileTable().size())
        return false;
    switch (tileTable().at(position - 1).task) {
    case Tile::Survey:
        return m_surveyActive;
    case Tile::WeighIn:
        return m_weighInActive;
    case Tile::FollowUp:
        return m_followUpActive;
    case Tile::None:
        break;
    }
    return false;
}

QVariantList HomeScreenState::tilesOn() const
{
    QVariantList out;
    // Built anew at each read, in table order; with only the weigh-in lit, the second of the ten
    // values is true.
    for (int position = 1; position <= tileTable().size(); ++position)
        out << tileOn(position);
    return out;
}

QString HomeScreenState::protocolStatusText() const
{
    // Text, colours and pulsing all go through lookOf with the same two flags, so they cannot
    // disagree about the state.
    return ProtocolRules::statusText(ProtocolRules::lookOf(m_protocolRunning, m_protocolPending));
}

QString HomeScreenState::protocolLabelColorRole() const
{
    return ProtocolRules::labelColorRole(ProtocolRules::lookOf(m_protocolRunning, m_protocolPending));
}

QString HomeScreenState::protocolStatusColorRole() const
{
    return ProtocolRules::statusColorRole(ProtocolRules::lookOf(m_protocolRunning, m_protocolPending));
}

bool HomeScreenState::protocolStatusPulses() const
{
    return ProtocolRules::lookOf(m_protocolRunning, m_protocolPending) == ProtocolRules::Look::Pending;
}
