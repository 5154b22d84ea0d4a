// SPDX-License-Identifier: GPL-3.0-or-later
// The soak's launcher, used only by bench/run --only soak (bench/soak.py, which plays the
// outside world on the bus). Starts the shell the way main.cpp does, with one difference: the
// time zone is followed through a private localtime link (--tz-dir) instead of /etc/localtime,
// which this launcher replaces from time to time as timedatectl would. For --seconds it works
// the screens as a user would, by taps on items found by objectName (mouse and touch taps in
// turn), every choice drawn from --seed, after a warm-up that shows every screen once; then it
// checks that the screens still answer.
//
//   tavik-shell-soak --seconds S --seed N --tz-dir DIR [--sample-every S] [--census]
//                    [--no-ui [--close-weighing-after S]] [--no-zones]
// --no-ui leaves the screens alone until the final checks (time zones still change), except
// that with --close-weighing-after each weighing dialog is closed by a tap S s after it opens.
//
// Everything it reports is one line on stdout starting with "soak ":
//   soak sample T rss_kb fds threads cpu_ms heap_kb objects frames anon_kb file_kb shmem_kb
//                                 every --sample-every s (the last three: VmRSS's parts)
//   soak stall T ms what          a 10 ms timer on the GUI thread came more than 50 ms late
//   soak action T what rss_kb     a scenario started (what the user does next)
//   soak event T what rss_kb threads fds   dialogs opening and closing, zone changes
//   soak threads T count names fds   the thread count changed
//   soak fds T count targets      the descriptor count changed
//   soak skip T what why          a scenario that could not finish (the shell moved on)
//   soak warm T rss_kb            the warm-up's tour has shown every screen once
//   soak check what ok|fail detail   the final checks
//   soak done worst_stall_ms scenarios skipped render_thread
// The shell's own lines go to stdout too; Qt's warnings go to stderr, which bench/soak.py keeps.
#include "ProbeCommon.h"

#include "app/Shell.h"
#include "core/TimeZones.h"
#include "home/HomeScreenState.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointingDevice>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QThread>
#include <QTimeZone>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QTest>

#include <cstdio>
#include <deque>
#include <malloc.h>
#include <map>
#include <mutex>
#include <unordered_set>

Q_IMPORT_QML_PLUGIN(TavikPlugin)

// QtCore's hooks for debugging tools (qhooks_p.h): slot 3 is called by every QObject's
// constructor, slot 4 by its destructor. The soak counts live objects with them.
extern quintptr qtHookData[];

namespace {

std::atomic<qint64> g_liveObjects{0};
std::mutex g_censusMutex;
std::unordered_set<QObject *> *g_census = nullptr;

void objectAdded(QObject *object)
{
    ++g_liveObjects;
    if (g_census) {
        std::lock_guard lock(g_censusMutex);
        g_census->insert(object);
    }
}

void objectRemoved(QObject *object)
{
    --g_liveObjects;
    if (g_census) {
        std::lock_guard lock(g_censusMutex);
        g_census->erase(object);
    }
}

void countObjects(bool census)
{
    if (census)
        g_census = new std::unordered_set<QObject *>;
    qtHookData[3] = reinterpret_cast<quintptr>(&objectAdded);
    qtHookData[4] = reinterpret_cast<quintptr>(&objectRemoved);
}

std::map<QByteArray, int> censusByClass()
{
    std::map<QByteArray, int> counts;
    std::lock_guard lock(g_censusMutex);
    if (g_census) {
        for (QObject *object : *g_census)
            ++counts[object->metaObject()->className()];
    }
    return counts;
}

int countFds()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

// The names of this process's threads, sorted ("QQmlThread", "llvmpipe-0", ...).
QByteArray threadNames()
{
    QByteArrayList names;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly))
            names << comm.readAll().trimmed().replace(' ', '_');
    }
    std::sort(names.begin(), names.end());
    return names.join(',');
}

// What this process's descriptors lead to ("anon_inode:[eventfd]", "socket:[...]", paths).
QByteArray fdTargets()
{
    QByteArrayList targets;
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    for (const QFileInfo &fd : fds) {
        QByteArray target = QFile::symLinkTarget(fd.filePath()).toUtf8();
        if (target.isEmpty())
            target = QFile::encodeName(fd.fileName());
        targets << fd.fileName().toUtf8() + '=' + (target.startsWith("socket:") ? QByteArray("socket") : target).replace(' ', '_');
    }
    return targets.join(',');
}

qint64 heapInUseKb()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64((m.uordblks + m.hblkhd) / 1024);
}

struct Options {
    double seconds = 600;
    quint32 seed = 1;
    QString tzDir;
    double sampleEvery = 30;
    bool census = false;
    bool ui = true;
    bool zones = true;
    double closeWeighingAfter = -1;
};

Options parse(const QStringList &args)
{
    Options o;
    for (int i = 1; i + 1 < args.size(); ++i) {
        const QString &a = args[i];
        const QString &next = args[i + 1];
        if (a == QLatin1String("--seconds"))
            o.seconds = next.toDouble(), ++i;
        else if (a == QLatin1String("--seed"))
            o.seed = next.toUInt(), ++i;
        else if (a == QLatin1String("--tz-dir"))
            o.tzDir = next, ++i;
        else if (a == QLatin1String("--sample-every"))
            o.sampleEvery = next.toDouble(), ++i;
        else if (a == QLatin1String("--close-weighing-after"))
            o.closeWeighingAfter = next.toDouble(), ++i;
    }
    o.census = args.contains(QStringLiteral("--census"));
    o.ui = !args.contains(QStringLiteral("--no-ui"));
    o.zones = !args.contains(QStringLiteral("--no-zones"));
    return o;
}

// Zones with whole, half and three-quarter hour offsets, both sides of UTC.
const char *const kZones[] = {"Europe/Berlin", "Asia/Kolkata", "America/New_York", "Australia/Adelaide",
                              "Asia/Kathmandu", "UTC", "America/St_Johns", "Pacific/Chatham"};

qreal effectiveOpacity(const QQuickItem *item)
{
    qreal opacity = 1.0;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

class Soak : public QObject
{
public:
    Soak(QQuickWindow *window, const Options &opt)
        : m_window(window)
        , m_opt(opt)
        , m_plan(opt.seed)
        , m_choice(opt.seed ^ 0x5eedc0deu)
        , m_touch(QTest::createTouchDevice())
    {
    }

    void start();

private:
    // A step of a scenario is polled every 100 ms until it says it is done (1) or failed (-1).
    using Poll = std::function<int()>;
    struct Step {
        QByteArray what;
        Poll poll;
        int timeoutMs;
    };

    double now() const { return (probe::monotonicNs() - m_startNs) / 1e9; }
    double uniform(QRandomGenerator &rng, double lo, double hi) { return lo + rng.generateDouble() * (hi - lo); }
    bool chance(double p) { return m_choice.generateDouble() < p; }

    QQuickItem *item(const QString &name) const { return probe::findItem(m_window->contentItem(), name); }
    static QPointF centreOf(QQuickItem *it) { return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)); }
    // A finger reaches an item whose centre is on the screen and not clipped away by a list
    // or a page around it (a row scrolled out, a page sliding away).
    bool reachable(QQuickItem *it) const
    {
        const QPointF centre = centreOf(it);
        if (!QRectF(QPointF(0, 0), QSizeF(m_window->size())).contains(centre))
            return false;
        for (QQuickItem *up = it->parentItem(); up; up = up->parentItem()) {
            if (up->clip() && !up->mapRectToScene(QRectF(0, 0, up->width(), up->height())).contains(centre))
                return false;
        }
        return true;
    }
    QObject *openPopup(const QString &name) const
    {
        const auto popups = m_window->findChildren<QObject *>(name);
        for (QObject *popup : popups) {
            if (popup->property("visible").toBool())
                return popup;
        }
        return nullptr;
    }
    HomeScreenState *home() const { return m_window->findChild<HomeScreenState *>(QStringLiteral("homeScreenState")); }
    bool tileOn(int position) const { return home() && home()->tileOn(position); }
    bool weighingOpen() const { return item(QStringLiteral("weighWhoops")) || item(QStringLiteral("weighHeading")); }
    bool surveyShown() const
    {
        return item(QStringLiteral("questionScreen")) || item(QStringLiteral("responseScreen"))
            || item(QStringLiteral("thankYouScreen"));
    }

    void say(const char *kind, const QByteArray &text)
    {
        std::printf("soak %s %.1f %s\n", kind, now(), text.constData());
        std::fflush(stdout);
    }

    void tapAt(QPointF pos)
    {
        // Mouse and touch in turn, as the UI tests and a finger give them.
        if ((m_taps++ % 2) == 0) {
            QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, pos.toPoint());
        } else {
            QTest::touchEvent(m_window, m_touch).press(0, pos.toPoint(), m_window);
            QTest::touchEvent(m_window, m_touch).release(0, pos.toPoint(), m_window);
        }
    }
    // Outside every dialog: the top left corner of the home screen's margin.
    void tapOutside() { tapAt(QPointF(8, 8)); }

    // Steps.
    Step tap(const QString &name, int timeoutMs = 10000)
    {
        // Pages slide and fade in: tap once the item has stopped moving and is fully shown, or
        // has stood still for half a second (a lit tile pulses for ever).
        struct Seen {
            QPointF centre{-1e9, -1e9};
            int still = 0;
        };
        auto seen = std::make_shared<Seen>();
        return {"tap " + name.toUtf8(), [this, name, seen] {
                    QQuickItem *it = item(name);
                    if (!it || !it->isEnabled()) {
                        *seen = Seen();
                        return 0;
                    }
                    // Out of reach: wait, as a user would, or let the step time out.
                    if (!reachable(it)) {
                        *seen = Seen();
                        return 0;
                    }
                    const QPointF centre = centreOf(it);
                    seen->still = centre == seen->centre ? seen->still + 1 : 0;
                    seen->centre = centre;
                    if (seen->still < 1 || (effectiveOpacity(it) < 0.999 && seen->still < 5))
                        return 0;
                    tapAt(centre);
                    return 1;
                },
                timeoutMs};
    }
    Step waitFor(const QString &name, int timeoutMs = 10000)
    {
        return {"wait " + name.toUtf8(), [this, name] { return item(name) ? 1 : 0; }, timeoutMs};
    }
    Step waitGone(const QString &name, int timeoutMs = 10000)
    {
        return {"gone " + name.toUtf8(), [this, name] { return item(name) ? 0 : 1; }, timeoutMs};
    }
    Step pause(double seconds)
    {
        const auto until = std::make_shared<double>(-1);
        return {"pause", [this, seconds, until] {
                    if (*until < 0)
                        *until = now() + seconds;
                    return now() >= *until ? 1 : 0;
                },
                int(seconds * 1000) + 10000};
    }
    Step act(const QByteArray &what, std::function<void()> fn)
    {
        return {what, [fn] {
                    fn();
                    return 1;
                },
                1000};
    }
    Step closeSettings()
    {
        auto lastTap = std::make_shared<double>(-1);
        return {"close settings", [this, lastTap] {
                    if (!openPopup(QStringLiteral("settingsPopup")))
                        return 1;
                    if (now() - *lastTap > 1.0) {
                        tapOutside();
                        *lastTap = now();
                    }
                    return 0;
                },
                5000};
    }

    void run(const QByteArray &name, std::deque<Step> steps)
    {
        m_scenario = name;
        m_steps = std::move(steps);
        m_stepStart = now();
        ++m_scenarios;
        say("action", name + ' ' + QByteArray::number(probe::statusKb("VmRSS")));
    }
    void insertNext(std::deque<Step> steps)
    {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            m_steps.insert(m_steps.begin() + 1, std::move(*it));
    }

    void tick();
    void advance();
    void pickScenario();
    void watchDialogs();
    void changeZone();
    void sample();
    void finish();

    // Scenarios.
    // Opens the settings on entry 0-5, as the menu lists them.
    std::deque<Step> settingsScenario(int entry);
    std::deque<Step> wifiSteps(double dwell);
    std::deque<Step> devicesSteps(double dwell);
    std::deque<Step> aboutSteps();
    std::deque<Step> surveyWalk();
    std::deque<Step> recoverSteps();
    std::deque<Step> finalChecks();
    std::deque<Step> tourPage(int entry, const QByteArray &widget, std::deque<Step> inside);
    std::deque<Step> tourWifi();
    std::deque<Step> tourProtocol();
    void planTour();

    QQuickWindow *m_window;
    Options m_opt;
    QRandomGenerator m_plan;   // when each kind of scenario comes next
    QRandomGenerator m_choice; // what is chosen inside a scenario
    QPointingDevice *m_touch;
    qint64 m_startNs = 0;
    int m_taps = 0;

    QByteArray m_scenario;
    std::deque<Step> m_steps;
    double m_stepStart = 0;
    int m_scenarios = 0;
    int m_skipped = 0;
    bool m_ending = false;
    bool m_checking = false;
    int m_checkFailures = 0;

    double m_nextSettings = 0, m_nextSurvey = 0, m_nextWeighIn = 0, m_nextProtocolTap = 0, m_nextZone = 0;
    int m_zone = 0;
    bool m_weighingWasOpen = false;
    double m_weighingCloseAt = -1;
    double m_weighingOpenedAt = 0;
    bool m_settingsWasOpen = false;
    int m_weighings = 0;
    qint64 m_threads = 0;
    int m_fds = 0;

    // Event-loop stalls, frames, samples.
    QTimer m_ticker;
    QTimer m_stallTimer;
    QTimer m_sampler;
    qint64 m_lastStallTick = 0;
    double m_worstStallMs = 0;
    std::shared_ptr<std::atomic<int>> m_frames;
    std::atomic<bool> m_renderThread{false};
    std::map<QByteArray, int> m_lastCensus;

    // The warm-up: every screen once before the figures count.
    using TourItem = std::pair<QByteArray, std::function<std::deque<Step>()>>;
    std::deque<TourItem> m_tour;
    TourItem m_tourItem; // the one running; cut short, it goes round again
    int m_tourRetries = 0;
    bool m_warm = false;
};

void Soak::start()
{
    m_startNs = probe::monotonicNs();
    m_frames = probe::countFrames(m_window);
    const Qt::HANDLE gui = QThread::currentThreadId();
    connect(m_window, &QQuickWindow::beforeSynchronizing, m_window, [this, gui] {
        if (QThread::currentThreadId() != gui)
            m_renderThread = true;
    }, Qt::DirectConnection);

    m_stallTimer.setTimerType(Qt::PreciseTimer);
    m_lastStallTick = probe::monotonicNs();
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        const qint64 t = probe::monotonicNs();
        const double late = (t - m_lastStallTick) / 1e6 - 10.0;
        m_lastStallTick = t;
        m_worstStallMs = std::max(m_worstStallMs, late);
        if (late > 50)
            say("stall", QByteArray::number(late, 'f', 1) + ' ' + (m_scenario.isEmpty() ? QByteArray("idle") : m_scenario));
    });
    m_stallTimer.start(10);

    m_nextSettings = uniform(m_plan, 5, 20);
    m_nextSurvey = uniform(m_plan, 10, 40);
    m_nextWeighIn = uniform(m_plan, 10, 40);
    m_nextProtocolTap = uniform(m_plan, 20, 60);
    m_nextZone = uniform(m_plan, 30, 90);

    if (m_opt.ui)
        planTour();
    connect(&m_ticker, &QTimer::timeout, this, &Soak::tick);
    m_ticker.start(100);
    connect(&m_sampler, &QTimer::timeout, this, &Soak::sample);
    m_sampler.start(int(m_opt.sampleEvery * 1000));
    sample();
}

void Soak::sample()
{
    const QByteArray line = QByteArray::number(probe::statusKb("VmRSS")) + ' ' + QByteArray::number(countFds()) + ' '
        + QByteArray::number(probe::statusKb("Threads")) + ' ' + QByteArray::number(probe::cpuNs() / 1000000) + ' '
        + QByteArray::number(heapInUseKb()) + ' ' + QByteArray::number(g_liveObjects.load()) + ' '
        + QByteArray::number(m_frames->load()) + ' ' + QByteArray::number(probe::statusKb("RssAnon")) + ' '
        + QByteArray::number(probe::statusKb("RssFile")) + ' ' + QByteArray::number(probe::statusKb("RssShmem"));
    say("sample", line);
    if (m_opt.census) {
        const auto counts = censusByClass();
        // Classes of both samples: one whose last object went is absent from the new counts,
        // and left out it made a dialog opened and closed between two samples read as one more.
        std::map<QByteArray, int> change;
        for (const auto &[name, count] : counts)
            change[name] += count;
        for (const auto &[name, before] : m_lastCensus)
            change[name] -= before;
        QByteArray grown;
        for (const auto &[name, delta] : change) {
            if (delta != 0)
                grown += ' ' + name + ':' + QByteArray::number(delta);
        }
        say("census", grown.isEmpty() ? QByteArray("-") : grown.mid(1));
        m_lastCensus = counts;
    }
}

void Soak::tick()
{
    watchDialogs();
    if (m_opt.zones && !m_ending && now() >= m_nextZone) {
        changeZone();
        m_nextZone = now() + uniform(m_plan, 40, 90);
    }
    if (!m_steps.empty()) {
        advance();
        return;
    }
    if (m_checking) {
        // The final checks have run.
        m_checking = false;
        finish();
        return;
    }
    if (!m_ending && now() >= m_opt.seconds) {
        m_ending = true;
        m_sampler.stop();
        sample(); // the last figure of the soak itself, before the checks open anything
        say("event", "end of the soak; final checks");
    }
    if (m_ending) {
        if (weighingOpen() || surveyShown() || openPopup(QStringLiteral("settingsPopup"))) {
            run("recover", recoverSteps());
            return;
        }
        m_checking = true;
        run("checks", finalChecks());
        return;
    }
    pickScenario();
}

void Soak::advance()
{
    if (weighingOpen() && m_scenario != "recover" && !m_scenario.startsWith("weighing")) {
        // Somebody stepped on the scale: the dialog covers the page, the user waits for it.
        m_stepStart = now();
        return;
    }
    Step &step = m_steps.front();
    const int result = step.poll();
    if (result == 0 && (now() - m_stepStart) * 1000 < step.timeoutMs)
        return;
    if (result != 1) {
        // The shell did not do what the scenario expected (a weighing dialog came over the
        // page, a list emptied): note it, put the screens back, and go on.
        ++m_skipped;
        say("skip", m_scenario + " at \"" + step.what + (result == 0 ? QByteArray("\" timed out") : QByteArray("\" failed")));
        const bool wasChecking = m_checking;
        m_steps.clear();
        if (wasChecking) {
            ++m_checkFailures;
            std::printf("soak check %s fail step \"%s\"\n", m_scenario.constData(), step.what.constData());
            std::fflush(stdout);
            return;
        }
        if (!m_warm && m_scenario == m_tourItem.first && m_tourRetries++ < 6)
            m_tour.push_back(m_tourItem);
        if (m_scenario != "recover")
            run("recover", recoverSteps());
        return;
    }
    m_steps.pop_front();
    m_stepStart = now();
    if (m_steps.empty())
        m_scenario.clear();
}

void Soak::watchDialogs()
{
    const qint64 threads = probe::statusKb("Threads");
    if (threads != m_threads) {
        m_threads = threads;
        say("threads", QByteArray::number(threads) + ' ' + threadNames() + ' ' + QByteArray::number(countFds()));
    }
    const int fds = countFds();
    if (fds != m_fds) {
        m_fds = fds;
        say("fds", QByteArray::number(fds) + ' ' + fdTargets());
    }
    const bool weighing = weighingOpen();
    if (weighing != m_weighingWasOpen) {
        m_weighingWasOpen = weighing;
        if (weighing)
            ++m_weighings;
        say("event", QByteArray(weighing ? "weighing-open " : "weighing-closed ") + QByteArray::number(probe::statusKb("VmRSS"))
                         + ' ' + QByteArray::number(probe::statusKb("Threads")) + ' ' + QByteArray::number(countFds()));
        m_weighingOpenedAt = now();
        // Some readings are cut short by a tap outside, the others close by themselves.
        if (!m_opt.ui)
            m_weighingCloseAt = weighing && m_opt.closeWeighingAfter >= 0 ? now() + m_opt.closeWeighingAfter : -1;
        else
            m_weighingCloseAt = weighing && chance(0.3) ? now() + uniform(m_choice, 1, 8) : -1;
    }
    if (weighing && now() - m_weighingOpenedAt > 40) {
        // No complete reading came (the service restarted in the middle): a user taps it away.
        m_weighingOpenedAt = now();
        say("event", "weighing dialog open for 40 s: closed by a tap outside");
        tapOutside();
    }
    const bool settings = openPopup(QStringLiteral("settingsPopup")) != nullptr;
    if (settings != m_settingsWasOpen) {
        m_settingsWasOpen = settings;
        say("event", QByteArray(settings ? "settings-open " : "settings-closed ") + QByteArray::number(probe::statusKb("VmRSS"))
                         + ' ' + QByteArray::number(probe::statusKb("Threads")) + ' ' + QByteArray::number(countFds()));
    }
}

void Soak::changeZone()
{
    // As timedatectl does: the link is replaced by another, never written in place. The C
    // library and ICU read TZ (as in the unit test), the watcher reacts to the link.
    m_zone = (m_zone + 1 + int(m_plan.bounded(int(std::size(kZones)) - 1))) % int(std::size(kZones));
    const QByteArray zone = kZones[m_zone];
    qputenv("TZ", zone);
    const QString link = m_opt.tzDir + QStringLiteral("/localtime");
    const QString next = link + QStringLiteral(".new");
    QFile::remove(next);
    if (!QFile::link(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(zone), next)
        || ::rename(QFile::encodeName(next).constData(), QFile::encodeName(link).constData()) != 0) {
        say("skip", "zone " + zone + " link not replaced");
        return;
    }
    say("event", "zone " + zone);
}

void Soak::pickScenario()
{
    const double t = now();
    HomeScreenState *state = home();
    if (!state)
        return;
    if (item(QStringLiteral("betterAlertDialogContinue")) || item(QStringLiteral("wtachDialogTitle"))) {
        // A message of the home screen (the monitoring's end, a survey that cannot run).
        run("answer message", recoverSteps());
        return;
    }
    if (surveyShown()) {
        run("survey (resumed)", surveyWalk());
        return;
    }
    if (weighingOpen() || !m_opt.ui) {
        if (m_weighingCloseAt >= 0 && t >= m_weighingCloseAt) {
            m_weighingCloseAt = -1;
            run("weighing closed by a tap outside", {act("tap outside", [this] { tapOutside(); }),
                                                    waitGone(QStringLiteral("weighHeading"), 3000)});
        }
        return; // nothing else is reachable under the dialog
    }
    if (!m_warm) {
        if (!m_tour.empty()) {
            m_tourItem = std::move(m_tour.front());
            m_tour.pop_front();
            run(m_tourItem.first, m_tourItem.second());
            return;
        }
        // A weighing dialog that closed by itself and one closed by a tap count as seen too.
        if (m_weighings >= 2 || !m_opt.ui) {
            m_warm = true;
            say("warm", QByteArray::number(probe::statusKb("VmRSS")));
        }
    }
    if (t >= m_nextSurvey && (tileOn(1) || tileOn(3))) {
        m_nextSurvey = t + uniform(m_plan, 60, 150);
        const QString tile = tileOn(1) ? QStringLiteral("tile1") : QStringLiteral("tile3");
        std::deque<Step> steps{tap(tile), waitFor(QStringLiteral("questionScreen"))};
        for (Step &s : surveyWalk())
            steps.push_back(std::move(s));
        run("survey from " + tile.toUtf8(), std::move(steps));
        return;
    }
    if (t >= m_nextWeighIn && tileOn(2)) {
        m_nextWeighIn = t + uniform(m_plan, 30, 90);
        run("weigh in", {tap(QStringLiteral("tile2")), tap(QStringLiteral("betterAlertDialogContinue")),
                         waitGone(QStringLiteral("betterAlertDialogContinue"))});
        return;
    }
    if (t >= m_nextProtocolTap && (state->protocolPending() || state->protocolRunning())) {
        m_nextProtocolTap = t + uniform(m_plan, 30, 90);
        if (state->protocolPending()) {
            const bool start = chance(0.8);
            run(start ? "protocol started from its area" : "protocol put off from its area",
                {tap(QStringLiteral("protocolArea")), tap(start ? QStringLiteral("wtachDialogStart") : QStringLiteral("wtachDialogLater")),
                 waitGone(QStringLiteral("wtachDialogTitle"))});
        } else {
            run("protocol running message", {tap(QStringLiteral("protocolArea")), tap(QStringLiteral("betterAlertDialogContinue")),
                                             waitGone(QStringLiteral("betterAlertDialogContinue"))});
        }
        return;
    }
    if (t >= m_nextSettings) {
        m_nextSettings = t + uniform(m_plan, 10, 35);
        // Entries: 0 Biosensor, 1 Scale, 2 Wifi, 3 Power, 4 About, 5 Activate Protocol.
        const double r = m_choice.generateDouble();
        const int entry = r < 0.15 ? 0 : r < 0.35 ? 1 : r < 0.65 ? 2 : r < 0.72 ? 3 : r < 0.82 ? 4 : 5;
        run("settings entry " + QByteArray::number(entry), settingsScenario(entry));
    }
}

std::deque<Soak::Step> Soak::settingsScenario(int entry)
{
    std::deque<Step> steps{tap(QStringLiteral("settingsButton")), waitFor(QStringLiteral("settingsMenu"))};
    steps.push_back(tap(QStringLiteral("settingsEntry%1").arg(entry)));
    const double dwell = uniform(m_choice, 2, 15);
    switch (entry) {
    case 0:
    case 1:
        steps.push_back(waitFor(QStringLiteral("devicesWidget")));
        for (Step &s : devicesSteps(dwell))
            steps.push_back(std::move(s));
        break;
    case 2:
        steps.push_back(waitFor(QStringLiteral("wifiWidget")));
        for (Step &s : wifiSteps(dwell))
            steps.push_back(std::move(s));
        break;
    case 3:
        steps.push_back(waitFor(QStringLiteral("powerWidget")));
        steps.push_back(pause(dwell / 3));
        break;
    case 4:
        steps.push_back(waitFor(QStringLiteral("aboutWidget")));
        for (Step &s : aboutSteps())
            steps.push_back(std::move(s));
        break;
    default:
        // "Activate Protocol": the survey lights in 1 s, the weigh-in in 7 s.
        steps.push_back(pause(0.5));
        break;
    }
    steps.push_back(closeSettings());
    return steps;
}

std::deque<Soak::Step> Soak::wifiSteps(double dwell)
{
    std::deque<Step> steps;
    const int moves = 1 + int(dwell / 3);
    for (int i = 0; i < moves; ++i) {
        steps.push_back(pause(uniform(m_choice, 1, 3)));
        const double r = m_choice.generateDouble();
        steps.push_back({"wifi move", [this, r] {
                             if (item(QStringLiteral("wifiPaired"))) {
                                 // Connected: now and then the user disconnects.
                                 if (r < 0.3 && item(QStringLiteral("wifiDisconnect")))
                                     insertNext({tap(QStringLiteral("wifiDisconnect"))});
                                 return 1;
                             }
                             if (!item(QStringLiteral("wifiLists")))
                                 return 1;
                             if (r < 0.3) {
                                 insertNext({tap(QStringLiteral("wifiSegmentSaved"))});
                             } else if (r < 0.6) {
                                 insertNext({tap(QStringLiteral("wifiSegmentAvailable"))});
                             } else if (r < 0.75) {
                                 // Join an open network by its row.
                                 for (int row = 0; row < 64; ++row) {
                                     QQuickItem *it = item(QStringLiteral("wifiAvailableRow%1").arg(row));
                                     if (!it)
                                         break;
                                     QQuickItem *title = probe::findItem(it, QStringLiteral("listItemDataTitle"));
                                     if (title && reachable(it) && title->property("text").toString() == QLatin1String("Linden Guest")) {
                                         insertNext({tap(QStringLiteral("wifiAvailableRow%1").arg(row))});
                                         break;
                                     }
                                 }
                             }
                             return 1;
                         },
                         1000});
    }
    return steps;
}

std::deque<Soak::Step> Soak::devicesSteps(double dwell)
{
    std::deque<Step> steps{pause(dwell / 2)};
    const double r = m_choice.generateDouble();
    steps.push_back({"devices move", [this, r] {
                         if (r < 0.15 && item(QStringLiteral("disconnectButton")))
                             insertNext({tap(QStringLiteral("disconnectButton"))});
                         else if (r < 0.4 && item(QStringLiteral("deviceRow0")))
                             insertNext({tap(QStringLiteral("deviceRow0"))});
                         return 1;
                     },
                     1000});
    steps.push_back(pause(dwell / 2));
    return steps;
}

std::deque<Soak::Step> Soak::aboutSteps()
{
    std::deque<Step> steps{pause(uniform(m_choice, 1, 4))};
    const double r = m_choice.generateDouble();
    if (r < 0.45)
        steps.push_back(waitFor(QStringLiteral("aboutCloudMark"))); // the cloud row answers once marked
    if (r < 0.35) {
        // The cloud row, the passcode, the QR code.
        steps.push_back(tap(QStringLiteral("aboutCloud")));
        steps.push_back(waitFor(QStringLiteral("passcodeKey0")));
        for (const char digit : QByteArray("731852"))
            steps.push_back(tap(QStringLiteral("passcodeKey") + QLatin1Char(digit)));
        steps.push_back(tap(QStringLiteral("qrDone"), 15000));
        steps.push_back(waitGone(QStringLiteral("qrDone")));
    } else if (r < 0.45) {
        steps.push_back(tap(QStringLiteral("aboutCloud")));
        steps.push_back(tap(QStringLiteral("passcodeCancel")));
        steps.push_back(waitGone(QStringLiteral("passcodeCancel")));
    }
    return steps;
}

// What a device pays once, at the first use of each screen (a page's objects, the keyboard's
// panel, the survey's colour glyphs, the renderer's pipelines for each new kind of drawing), is
// paid here, before the RSS slope starts: a random mix reaches the last of them only after many
// minutes, and its step would read as growth.
void Soak::planTour()
{
    const auto page = [this](int entry, const char *widget, std::function<std::deque<Step>()> inside) {
        return std::make_pair(QByteArray("tour: settings entry ") + QByteArray::number(entry),
                              std::function<std::deque<Step>()>([this, entry, widget, inside] {
                                  return tourPage(entry, widget, inside ? inside() : std::deque<Step>{pause(2)});
                              }));
    };
    m_tour.push_back(page(0, "devicesWidget", nullptr));
    m_tour.push_back(page(1, "devicesWidget", [this] {
        return std::deque<Step>{pause(1), {"pair the first row", [this] {
                                               if (item(QStringLiteral("deviceRow0")))
                                                   insertNext({tap(QStringLiteral("deviceRow0"))});
                                               return 1;
                                           },
                                           1000},
                                pause(3)};
    }));
    m_tour.push_back(page(2, "wifiWidget", [this] { return tourWifi(); }));
    m_tour.push_back(page(3, "powerWidget", nullptr));
    m_tour.push_back(page(4, "aboutWidget", [this] {
        // The cloud row answers once its mark shows (3 s after the page opens).
        std::deque<Step> steps{waitFor(QStringLiteral("aboutCloudMark")), tap(QStringLiteral("aboutCloud")), tap(QStringLiteral("passcodeCancel")),
                               waitGone(QStringLiteral("passcodeCancel")), tap(QStringLiteral("aboutCloud")),
                               waitFor(QStringLiteral("passcodeKey0"))};
        for (const char digit : QByteArray("731852"))
            steps.push_back(tap(QStringLiteral("passcodeKey") + QLatin1Char(digit)));
        steps.push_back(tap(QStringLiteral("qrDone"), 15000));
        steps.push_back(waitGone(QStringLiteral("qrDone")));
        return steps;
    }));
    m_tour.push_back({"tour: monitoring", [this] { return tourProtocol(); }});
}

std::deque<Soak::Step> Soak::tourPage(int entry, const QByteArray &widget, std::deque<Step> inside)
{
    std::deque<Step> steps{tap(QStringLiteral("settingsButton")), waitFor(QStringLiteral("settingsMenu")),
                           tap(QStringLiteral("settingsEntry%1").arg(entry)), waitFor(QString::fromLatin1(widget))};
    for (Step &s : inside)
        steps.push_back(std::move(s));
    steps.push_back(closeSettings());
    return steps;
}

std::deque<Soak::Step> Soak::tourWifi()
{
    // Both lists, and the password sheet with its keyboard for a secured network.
    std::deque<Step> steps{pause(1), {"wifi lists", [this] {
                                          if (item(QStringLiteral("wifiDisconnect")))
                                              insertNext({tap(QStringLiteral("wifiDisconnect")), waitFor(QStringLiteral("wifiLists"))});
                                          return 1;
                                      },
                                      1000}};
    steps.push_back(tap(QStringLiteral("wifiSegmentSaved")));
    steps.push_back(pause(1));
    steps.push_back(tap(QStringLiteral("wifiSegmentAvailable")));
    steps.push_back(pause(2));
    steps.push_back({"a secured network", [this] {
                         for (int row = 0; row < 64; ++row) {
                             QQuickItem *it = item(QStringLiteral("wifiAvailableRow%1").arg(row));
                             if (!it)
                                 break;
                             QQuickItem *title = probe::findItem(it, QStringLiteral("listItemDataTitle"));
                             if (title && reachable(it) && title->property("text").toString() != QLatin1String("Linden Guest")) {
                                 insertNext({tap(QStringLiteral("wifiAvailableRow%1").arg(row)), waitFor(QStringLiteral("wifiPassKeyboard")),
                                             pause(1.5), tap(QStringLiteral("wifiPassClose")), waitGone(QStringLiteral("wifiPassSheet"))});
                                 return 1;
                             }
                         }
                         return 0;
                     },
                     5000});
    return steps;
}

std::deque<Soak::Step> Soak::tourProtocol()
{
    // "Activate Protocol" lights the survey in 1 s and "Weigh In" in 7 s; then the monitoring
    // period is offered, started, and its message shown.
    std::deque<Step> steps{tap(QStringLiteral("settingsButton")), waitFor(QStringLiteral("settingsMenu")),
                           tap(QStringLiteral("settingsEntry5")), closeSettings(),
                           {"wait a survey tile", [this] { return tileOn(1) || tileOn(3) ? 1 : 0; }, 10000},
                           {"walk the survey", [this] {
                                const QString tile = tileOn(1) ? QStringLiteral("tile1") : QStringLiteral("tile3");
                                std::deque<Step> next{tap(tile), waitFor(QStringLiteral("questionScreen"))};
                                for (Step &s : surveyWalk())
                                    next.push_back(std::move(s));
                                insertNext(std::move(next));
                                return 1;
                            },
                            1000},
                           {"wait tile2", [this] { return tileOn(2) ? 1 : 0; }, 15000},
                           tap(QStringLiteral("tile2")), tap(QStringLiteral("betterAlertDialogContinue")),
                           waitGone(QStringLiteral("betterAlertDialogContinue")),
                           {"the monitoring offer", [this] {
                                HomeScreenState *state = home();
                                if (state && state->protocolPending())
                                    insertNext({tap(QStringLiteral("protocolArea")), tap(QStringLiteral("wtachDialogStart")),
                                                waitGone(QStringLiteral("wtachDialogTitle")), pause(1)});
                                return 1;
                            },
                            1000},
                           {"the monitoring message", [this] {
                                HomeScreenState *state = home();
                                if (state && state->protocolRunning())
                                    insertNext({tap(QStringLiteral("protocolArea")), tap(QStringLiteral("betterAlertDialogContinue")),
                                                waitGone(QStringLiteral("betterAlertDialogContinue"))});
                                return 1;
                            },
                            1000}};
    return steps;
}

std::deque<Soak::Step> Soak::surveyWalk()
{
    // One poll decides the next move from what is on screen; the walk ends back home.
    auto moves = std::make_shared<int>(0);
    Step walk{"survey move", [this, moves]() -> int {
                  if (++*moves > 80)
                      return -1;
                  QQuickItem *stack = item(QStringLiteral("pageStack"));
                  if (stack && stack->property("busy").toBool())
                      return 0;
                  std::deque<Step> next;
                  if (item(QStringLiteral("wtachDialogTitle"))) {
                      next.push_back(tap(chance(0.6) ? QStringLiteral("wtachDialogStart") : QStringLiteral("wtachDialogLater")));
                  } else if (item(QStringLiteral("betterAlertDialogContinue"))) {
                      next.push_back(tap(QStringLiteral("betterAlertDialogContinue")));
                  } else if (item(QStringLiteral("thankYouScreen"))) {
                      next.push_back(tap(QStringLiteral("thankYouFinish")));
                      next.push_back(waitGone(QStringLiteral("thankYouScreen")));
                      insertNext(std::move(next));
                      return 1; // home again
                  } else if (item(QStringLiteral("responseScreen"))) {
                      int choices = 0;
                      while (item(QStringLiteral("choice%1").arg(choices)))
                          ++choices;
                      if (choices == 0)
                          return 0;
                      next.push_back(tap(QStringLiteral("choice%1").arg(m_choice.bounded(choices))));
                      next.push_back(tap(QStringLiteral("responseNext")));
                      next.push_back(pause(0.4));
                  } else if (item(QStringLiteral("questionScreen"))) {
                      next.push_back(tap(QStringLiteral("questionNext")));
                      next.push_back(pause(0.4));
                  } else {
                      return 1; // back home (an early end, or the stack was left)
                  }
                  // Then decide again.
                  Step again = m_steps.front();
                  next.push_back(std::move(again));
                  insertNext(std::move(next));
                  return 1;
              },
              20000};
    return {walk};
}

std::deque<Soak::Step> Soak::recoverSteps()
{
    // Whatever is open is closed the way a user would.
    auto rounds = std::make_shared<int>(0);
    return {{"recover", [this, rounds]() -> int {
                 if (++*rounds > 20)
                     return -1;
                 std::deque<Step> next;
                 if (item(QStringLiteral("wtachDialogTitle")))
                     next.push_back(tap(QStringLiteral("wtachDialogLater")));
                 else if (item(QStringLiteral("qrDone")))
                     next.push_back(tap(QStringLiteral("qrDone")));
                 else if (item(QStringLiteral("passcodeCancel")))
                     next.push_back(tap(QStringLiteral("passcodeCancel")));
                 else if (item(QStringLiteral("wifiPassClose")))
                     next.push_back(tap(QStringLiteral("wifiPassClose")));
                 else if (item(QStringLiteral("betterAlertDialogContinue")))
                     next.push_back(tap(QStringLiteral("betterAlertDialogContinue")));
                 else if (weighingOpen() || openPopup(QStringLiteral("settingsPopup")) || openPopup(QStringLiteral("alertDialog")))
                     next.push_back(act("tap outside", [this] { tapOutside(); }));
                 else if (surveyShown())
                     next = surveyWalk();
                 else
                     return 1;
                 next.push_back(pause(0.5));
                 next.push_back(m_steps.front());
                 insertNext(std::move(next));
                 return 1;
             },
             30000}};
}

std::deque<Soak::Step> Soak::finalChecks()
{
    auto check = [this](const QByteArray &what, bool ok, const QByteArray &detail) {
        std::printf("soak check %s %s %s\n", what.constData(), ok ? "ok" : "fail", detail.constData());
        std::fflush(stdout);
        if (!ok)
            ++m_checkFailures;
    };
    std::deque<Step> steps;
    // The clock shows the time of the zone set last, within its minute.
    steps.push_back({"clock", [this, check] {
                         const QString zone = QString::fromLatin1(qgetenv("TZ"));
                         const QDateTime utc = QDateTime::currentDateTimeUtc();
                         auto hhmm = [&zone](const QDateTime &at) {
                             const QTime t = at.toTimeZone(QTimeZone(zone.toLatin1())).time();
                             const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
                             return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
                         };
                         QQuickItem *clock = item(QStringLiteral("timeText"));
                         const QString shown = clock ? clock->property("text").toString() : QString();
                         const bool ok = shown == hhmm(utc) || shown == hhmm(utc.addSecs(-2));
                         check("clock", ok, (shown + QStringLiteral(" in ") + zone + QStringLiteral(", expected ") + hhmm(utc)).toUtf8());
                         return 1;
                     },
                     1000});
    // The gear opens the settings, a tap outside closes them.
    steps.push_back(tap(QStringLiteral("settingsButton")));
    steps.push_back(waitFor(QStringLiteral("settingsMenu"), 5000));
    steps.push_back(act("settings", [check] { check("settings", true, "the gear opened the menu"); }));
    // A tile tap reacts: "Activate Protocol" lights "Weigh In" in 7 s; its tap asks to step on.
    steps.push_back(tap(QStringLiteral("settingsEntry5")));
    steps.push_back(closeSettings());
    steps.push_back({"wait tile2", [this] { return tileOn(2) ? 1 : 0; }, 15000});
    steps.push_back(tap(QStringLiteral("tile2")));
    steps.push_back(waitFor(QStringLiteral("betterAlertDialogContinue"), 5000));
    steps.push_back(tap(QStringLiteral("betterAlertDialogContinue")));
    steps.push_back(waitGone(QStringLiteral("betterAlertDialogContinue"), 5000));
    steps.push_back(act("tile", [this, check] {
        check("tile", !tileOn(2), "\"Weigh In\" asked to step on the scale and went off");
    }));
    return steps;
}

void Soak::finish()
{
    sample();
    std::printf("soak done %.1f %d %d %d %d %d\n", m_worstStallMs, m_scenarios, m_skipped, m_weighings, int(m_renderThread.load()),
                m_checkFailures);
    std::fflush(stdout);
    QCoreApplication::exit(m_checkFailures ? 4 : 0);
}

} // namespace

int main(int argc, char *argv[])
{
    QByteArrayList args;
    for (int i = 0; i < argc; ++i)
        args << argv[i];
    countObjects(args.contains("--census"));

    // As main.cpp.
    Shell::chooseInputMethod();
    QGuiApplication app(argc, argv);
    Shell::setUpApplication();
    const Options opt = parse(app.arguments());
    if (opt.tzDir.isEmpty()) {
        std::printf("soak error --tz-dir is required\n");
        return 2;
    }

    Shell::registerPlugins();
    // Shell::followTimeZone() with a private link.
    new TimeZoneWatcher(opt.tzDir + QStringLiteral("/localtime"), &app);

    QQmlApplicationEngine engine;
    Shell::prepareEngine(engine);
    std::unique_ptr<Soak> soak;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [&](QObject *root) {
        auto *window = qobject_cast<QQuickWindow *>(root);
        if (!window) {
            std::printf("soak error the root did not load\n");
            QCoreApplication::exit(2);
            return;
        }
        probe::afterFirstReadyFrame(window, [window] {
            QQuickItem *clock = probe::findItem(window->contentItem(), QStringLiteral("timeText"));
            return clock && !clock->property("text").toString().isEmpty();
        }, [&soak, window, &opt] {
            soak = std::make_unique<Soak>(window, opt);
            soak->start();
        });
    }, Qt::DirectConnection);
    Shell::start(engine);
    const int status = app.exec();
    soak.reset();
    return status;
}
