// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the shell the way main.cpp does and measures it; used only by bench/run.
//   tavik-shell-probe                      frame_ns at the first frame with the clock drawn,
//                                          and the peak so far, then exits
//   tavik-shell-probe --idle S             then CPU time over S seconds on the home screen
//   tavik-shell-probe --reaction N         owns the connectivity service's name, opens the
//                                          weighing dialog and times N "ScaleData" signals to
//                                          the first frame showing each weight
//   tavik-shell-probe --flood RATE S       "ScaleData" at RATE per second for S seconds with
//                                          the dialog open: RSS growth and event-loop stalls
//   tavik-shell-probe --wifi N S           opens the Wi-Fi page, waits for N networks and, for
//                                          S seconds of its scan loop, times each list update to
//                                          its frame, the frames, event-loop stalls and the CPU
//                                          time per update
//   tavik-shell-probe --wifi-rest N S      opens the Wi-Fi page, waits for its details view or N
//                                          networks, then CPU time and frames over S seconds as
//                                          --idle, with the list's visible changes and the scans
// --ready NAME names the item that must be drawn for the first frame to count (the clock);
// --weight NAME the dialog's weight text.
#include "ProbeCommon.h"

#include "app/Shell.h"
#include "core/WidgetNavigator.h"
#include "home/HomeScreenState.h"
#include "network/NetworkManagerClient.h"
#include "settings/WifiState.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <thread>
#include <vector>

Q_IMPORT_QML_PLUGIN(TavikPlugin)

namespace {

const char kService[] = "com.Tavik.Connectivity.Manager";
const char kPath[] = "/com/Tavik/Connectivity/Manager";

struct Options {
    QString ready = QStringLiteral("timeText");
    QString weight = QStringLiteral("weighWeight");
    double idleSeconds = 0;
    int reactionCount = 0;
    int floodRate = 0;
    double floodSeconds = 0;
    int wifiNetworks = 0;
    double wifiSeconds = 0;
    double wifiRestSeconds = 0;
};

Options parse(const QStringList &args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const QString next = args.value(i + 1);
        if (a == QLatin1String("--ready"))
            o.ready = next, ++i;
        else if (a == QLatin1String("--weight"))
            o.weight = next, ++i;
        else if (a == QLatin1String("--idle"))
            o.idleSeconds = next.toDouble(), ++i;
        else if (a == QLatin1String("--reaction"))
            o.reactionCount = next.toInt(), ++i;
        else if (a == QLatin1String("--wifi")) {
            o.wifiNetworks = next.toInt();
            o.wifiSeconds = args.value(i + 2).toDouble();
            i += 2;
        }
        else if (a == QLatin1String("--wifi-rest")) {
            o.wifiNetworks = next.toInt();
            o.wifiRestSeconds = args.value(i + 2).toDouble();
            i += 2;
        }
        else if (a == QLatin1String("--flood")) {
            o.floodRate = next.toInt();
            o.floodSeconds = args.value(i + 2).toDouble();
            i += 2;
        }
    }
    return o;
}

QDBusMessage signalMessage(const char *member)
{
    return QDBusMessage::createSignal(QLatin1String(kPath), QLatin1String(kService), QLatin1String(member));
}

QDBusMessage scaleData(double weight, quint32 unit, quint16 contact, bool progressing, bool complete)
{
    QDBusMessage msg = signalMessage("ScaleData");
    QDBusArgument body;
    body.beginStructure();
    body << weight << unit << contact << progressing << complete;
    body.endStructure();
    msg << QVariant::fromValue(body);
    return msg;
}

QDBusMessage scaleHealth(quint32 code)
{
    QDBusMessage msg = signalMessage("ScaleHealth");
    msg << code;
    return msg;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// Plays the connectivity service: a connection of its own owning the service's name, so that
// the shell accepts its signals as the service's.
class FakeService
{
public:
    bool start()
    {
        m_bus = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS"),
                                              QStringLiteral("tavik-bench-service"));
        return m_bus.isConnected() && m_bus.registerService(QLatin1String(kService));
    }
    void send(const QDBusMessage &msg) { m_bus.send(msg); }

private:
    QDBusConnection m_bus{QString()};
};

// Polls every 20 ms until found() gives an object, then calls then(object); exits after 20 s.
void whenFound(QQuickWindow *window, const QByteArray &what, std::function<QObject *()> found, std::function<void(QObject *)> then)
{
    auto *poll = new QTimer(window);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(poll, &QTimer::timeout, window, [=] {
        if (QObject *object = found()) {
            poll->deleteLater();
            then(object);
        } else if (waited->elapsed() > 20000) {
            std::printf("error %s\n", what.constData());
            QCoreApplication::exit(3);
        }
    });
    poll->start(20);
}

// Waits until the dialog's item called name is on screen, then calls then(item).
void whenDialogOpen(QQuickWindow *window, const QString &name, std::function<void(QQuickItem *)> then)
{
    const QByteArray what = "the weighing dialog did not open (no item \"" + name.toUtf8() + "\")";
    whenFound(window, what, [window, name] { return probe::findItem(window->contentItem(), name); },
              [then](QObject *item) { then(static_cast<QQuickItem *>(item)); });
}

// Reaction: one signal at a time, each after the previous one's frame and a random gap so that
// sends fall anywhere in the frame period.
void runReaction(QQuickWindow *window, FakeService *service, QQuickItem *weightItem, int count)
{
    struct State {
        std::vector<double> latencies;
        int index = -1;
        QString expected;
        qint64 sentNs = 0;
        std::atomic<int> armed{-1};
        std::atomic<int> done{-1};
        int misses = 0;
    };
    auto st = std::make_shared<State>();
    auto next = std::make_shared<std::function<void()>>();
    auto timeout = new QTimer(window);
    timeout->setSingleShot(true);
    *next = [=] {
        if (++st->index >= count) {
            probe::report("reaction_p50_ms", percentile(st->latencies, 0.50));
            probe::report("reaction_p99_ms", percentile(st->latencies, 0.99));
            probe::report("reaction_max_ms", percentile(st->latencies, 1.0));
            probe::report("reaction_misses", st->misses);
            QCoreApplication::exit(0);
            return;
        }
        const double weight = 40.0 + st->index * 0.37 + (st->index % 2 ? 0.01 : 0.0);
        st->expected = QString::number(weight, 'f', 2);
        st->sentNs = probe::monotonicNs();
        service->send(scaleData(weight, 1, 0, true, false));
        timeout->start(2000);
    };
    QObject::connect(timeout, &QTimer::timeout, window, [=] {
        ++st->misses;
        QTimer::singleShot(20, window, *next);
    });
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [=] {
        if (st->index >= 0 && st->armed != st->index
            && weightItem->property("text").toString().contains(st->expected))
            st->armed = st->index;
    }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [=] {
        const int i = st->armed;
        if (i < 0 || st->done.exchange(i) == i)
            return;
        const double ms = (probe::monotonicNs() - st->sentNs) / 1e6;
        QMetaObject::invokeMethod(window, [=] {
            timeout->stop();
            st->latencies.push_back(ms);
            QTimer::singleShot(20 + int(QRandomGenerator::global()->bounded(20)), window, *next);
        }, Qt::QueuedConnection);
    }, Qt::DirectConnection);
    (*next)();
}

// Flood: a sender thread paces signals at rate per second; a 10 ms timer on the GUI thread
// records its worst lateness.
void runFlood(QQuickWindow *window, FakeService *service, int rate, double seconds)
{
    const qint64 rssBefore = probe::statusKb("VmRSS");
    auto worstLateMs = std::make_shared<double>(0);
    auto ticker = new QTimer(window);
    ticker->setTimerType(Qt::PreciseTimer);
    auto last = std::make_shared<qint64>(probe::monotonicNs());
    QObject::connect(ticker, &QTimer::timeout, window, [=] {
        const qint64 now = probe::monotonicNs();
        *worstLateMs = std::max(*worstLateMs, (now - *last) / 1e6 - 10.0);
        *last = now;
    });
    ticker->start(10);
    auto frames = probe::countFrames(window);
    auto sender = std::make_shared<std::thread>([service, rate, seconds] {
        const qint64 start = probe::monotonicNs();
        const qint64 total = qint64(rate * seconds);
        for (qint64 i = 0; i < total; ++i) {
            const qint64 due = start + i * 1000000000 / rate;
            const qint64 wait = due - probe::monotonicNs();
            if (wait > 0)
                std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
            service->send(scaleData(60.0 + double(i % 1000) / 100.0, 1, 0, true, false));
        }
    });
    QTimer::singleShot(int(seconds * 1000) + 2000, window, [=] {
        sender->join();
        ticker->stop();
        probe::report("flood_signals", rate * seconds);
        probe::report("flood_worst_stall_ms", *worstLateMs);
        probe::report("flood_frames", *frames);
        probe::report("flood_rss_before_kb", double(rssBefore));
        probe::report("flood_rss_after_kb", double(probe::statusKb("VmRSS")));
        probe::report("flood_rss_growth_kb", double(probe::statusKb("VmRSS") - rssBefore));
        QCoreApplication::exit(0);
    });
}

// The Wi-Fi page's scan loop over a crowded list: each update of the Available list (a scan
// that moved strengths) to the swap of the next frame, the length of each frame (synchronising,
// rendering, swapping), a 10 ms timer's worst lateness, and CPU time per update.
void runWifi(QQuickWindow *window, WifiState *wifi, double seconds)
{
    struct State {
        std::vector<double> toFrame, frames;
        std::atomic<qint64> changedNs{0};
        std::atomic<qint64> syncNs{0};
        std::atomic<bool> pending{false};
        int updates = 0;
        double worstLateMs = 0;
        qint64 lastTick = 0;
        qint64 cpu0 = 0;
        bool running = true;
    };
    auto st = std::make_shared<State>();
    QObject::connect(wifi, &WifiState::availableNetworksChanged, window, [st] {
        if (!st->running)
            return;
        ++st->updates;
        st->changedNs = probe::monotonicNs();
        st->pending = true;
    }, Qt::DirectConnection);
    QObject::connect(wifi, &QObject::destroyed, window, [] {
        std::printf("error the Wi-Fi page went away\n");
        QCoreApplication::exit(3);
    });

    QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [st] {
        st->syncNs = probe::monotonicNs();
    }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [st, window] {
        const qint64 now = probe::monotonicNs();
        const double frameMs = (now - st->syncNs) / 1e6;
        const bool pending = st->pending.exchange(false);
        const double toFrameMs = (now - st->changedNs) / 1e6;
        QMetaObject::invokeMethod(window, [st, frameMs, pending, toFrameMs] {
            if (!st->running)
                return;
            st->frames.push_back(frameMs);
            if (pending)
                st->toFrame.push_back(toFrameMs);
        }, Qt::QueuedConnection);
    }, Qt::DirectConnection);

    auto *ticker = new QTimer(window);
    ticker->setTimerType(Qt::PreciseTimer);
    st->lastTick = probe::monotonicNs();
    QObject::connect(ticker, &QTimer::timeout, window, [st] {
        const qint64 now = probe::monotonicNs();
        st->worstLateMs = std::max(st->worstLateMs, (now - st->lastTick) / 1e6 - 10.0);
        st->lastTick = now;
    });
    ticker->start(10);
    st->cpu0 = probe::cpuNs();
    QTimer::singleShot(int(seconds * 1000), window, [st, ticker] {
        st->running = false;
        ticker->stop();
        const double cpuMs = (probe::cpuNs() - st->cpu0) / 1e6;
        probe::report("wifi_updates", st->updates);
        probe::report("wifi_cpu_per_update_ms", st->updates ? cpuMs / st->updates : -1);
        probe::report("wifi_to_frame_p50_ms", percentile(st->toFrame, 0.5));
        probe::report("wifi_to_frame_max_ms", percentile(st->toFrame, 1.0));
        probe::report("wifi_frame_p50_ms", percentile(st->frames, 0.5));
        probe::report("wifi_frame_max_ms", percentile(st->frames, 1.0));
        probe::report("wifi_worst_stall_ms", st->worstLateMs);
        QCoreApplication::exit(0);
    });
}

// Opens the settings dialog and its Wi-Fi page, then calls then(page state) once found() says
// the page has what it should show.
void openWifiPage(QQuickWindow *window, std::function<bool(WifiState *)> filled, std::function<void(WifiState *)> then)
{
    QQuickItem *home = probe::findItem(window->contentItem(), QStringLiteral("homeScreen"));
    if (!home || !QMetaObject::invokeMethod(home, "openSettings")) {
        std::printf("error no home screen to open the settings from\n");
        QCoreApplication::exit(3);
        return;
    }
    whenFound(window, "the settings dialog did not open", [window] {
        return window->findChild<QObject *>(QStringLiteral("settingsMenu"));
    }, [window, filled, then](QObject *) {
        WidgetNavigator::instance().pushRoute(QVariantMap{{QStringLiteral("page"), QStringLiteral("wifi")},
                                                          {QStringLiteral("heading"), QStringLiteral("Wifi")}});
        whenFound(window, "the Wi-Fi page did not fill", [window, filled]() -> QObject * {
            auto *wifi = window->findChild<WifiState *>(QStringLiteral("wifiState"));
            return wifi && filled(wifi) ? wifi : nullptr;
        }, [then](QObject *wifi) { then(static_cast<WifiState *>(wifi)); });
    });
}

// The Wi-Fi page left alone, beside the idle figures: the updates of its Available list that
// change what it shows (rows moved, added or removed, or a shown role changed; a strength alone
// shows nothing), the frames not drawn for one of them or for the clock (swapped more than
// 100 ms after the last such change), and the scans.
void runWifiRest(QQuickWindow *window, WifiState *wifi, double seconds)
{
    struct Counts {
        bool counting = false;
        int changes = 0;
        std::atomic<qint64> lastChangeNs{0};
        std::atomic<int> strayFrames{0};
        int scans = 0;
    };
    auto counts = std::make_shared<Counts>();
    QAbstractItemModel *model = wifi->availableModel();
    // One update of the list may come as several signals in one turn of the event loop.
    auto change = [counts] {
        const qint64 now = probe::monotonicNs();
        if (counts->counting && now - counts->lastChangeNs > 50000000)
            ++counts->changes;
        counts->lastChangeNs = now;
    };
    QObject::connect(model, &QAbstractItemModel::rowsMoved, window, change);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, window, change);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, window, change);
    QObject::connect(model, &QAbstractItemModel::dataChanged, window,
                     [change](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
        if (roles != QList<int>{WifiListModel::StrengthRole})
            change();
    });
    // The clock beside the dialog moves on each minute: a change too, not the page's.
    if (auto *home = window->findChild<HomeScreenState *>())
        QObject::connect(home, &HomeScreenState::clockChanged, window, [counts] { counts->lastChangeNs = probe::monotonicNs(); });
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [counts] {
        if (counts->counting && probe::monotonicNs() - counts->lastChangeNs > 100000000)
            ++counts->strayFrames;
    }, Qt::DirectConnection);
    // Every completed scan moves the device's LastScan on.
    auto lastScan = std::make_shared<qint64>(-1);
    QObject::connect(&nmClient(), &NetworkManagerClient::propertiesChanged, window,
                     [counts, lastScan](const QString &path, const QString &, const QStringList &names) {
        if (!names.contains(QLatin1String("LastScan")))
            return;
        const qint64 now = nmClient().lastScan(path);
        if (counts->counting && now != *lastScan)
            ++counts->scans;
        *lastScan = now;
    });
    QObject::connect(wifi, &QObject::destroyed, window, [] {
        std::printf("error the Wi-Fi page went away\n");
        QCoreApplication::exit(3);
    });
    // The same settling time as measureIdle's.
    QTimer::singleShot(3000, window, [counts] { counts->counting = true; });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [counts] {
        probe::report("wifirest_changes", counts->changes);
        probe::report("wifirest_stray_frames", counts->strayFrames);
        probe::report("wifirest_scans", counts->scans);
    });
    probe::measureIdle(window, seconds);
}

} // namespace

int main(int argc, char *argv[])
{
    // As main.cpp: what the shell loads at start-up is measured with it.
    Shell::chooseInputMethod();
    QGuiApplication app(argc, argv);
    Shell::setUpApplication();
    const Options opt = parse(app.arguments());

    FakeService service;
    if ((opt.reactionCount > 0 || opt.floodRate > 0) && !service.start()) {
        std::printf("error cannot own %s on the system bus\n", kService);
        return 3;
    }

    Shell::registerPlugins();
    Shell::followTimeZone();

    QQmlApplicationEngine engine;
    Shell::prepareEngine(engine);
    auto afterFrame = [&] {
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
        if (opt.idleSeconds > 0) {
            probe::measureIdle(window, opt.idleSeconds);
        } else if (opt.wifiSeconds > 0) {
            // A first full list before timing starts.
            openWifiPage(window, [&opt](WifiState *wifi) {
                return wifi->availableModel()->rowCount() >= opt.wifiNetworks;
            }, [window, &opt](WifiState *wifi) {
                QTimer::singleShot(2000, window, [window, wifi, &opt] { runWifi(window, wifi, opt.wifiSeconds); });
            });
        } else if (opt.wifiRestSeconds > 0) {
            openWifiPage(window, [&opt](WifiState *wifi) {
                return wifi->view() == WifiState::Paired || wifi->availableModel()->rowCount() >= opt.wifiNetworks;
            }, [window, &opt](WifiState *wifi) { runWifiRest(window, wifi, opt.wifiRestSeconds); });
        } else if (opt.reactionCount > 0 || opt.floodRate > 0) {
            // The status bar opens the dialog when the scale starts transmitting.
            QTimer::singleShot(1000, window, [&, window] {
                service.send(scaleHealth(3));
                // The dialog opens on "Whoops"; its first record turns it to the measuring face.
                whenDialogOpen(window, QStringLiteral("weighWhoops"), [&, window](QQuickItem *) {
                    service.send(scaleData(10.0, 1, 0, true, false));
                    whenDialogOpen(window, opt.weight, [&, window](QQuickItem *weightItem) {
                        QTimer::singleShot(1000, window, [&, window, weightItem] {
                            if (opt.reactionCount > 0)
                                runReaction(window, &service, weightItem, opt.reactionCount);
                            else
                                runFlood(window, &service, opt.floodRate, opt.floodSeconds);
                        });
                    });
                });
            });
        } else {
            QCoreApplication::exit(0);
        }
    };
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [&](QObject *root) {
        auto *window = qobject_cast<QQuickWindow *>(root);
        if (!window) {
            std::printf("error the root did not load\n");
            QCoreApplication::exit(2);
            return;
        }
        probe::afterFirstReadyFrame(window, [window, &opt] {
            QQuickItem *clock = probe::findItem(window->contentItem(), opt.ready);
            return clock && !clock->property("text").toString().isEmpty();
        }, afterFrame);
    }, Qt::DirectConnection);
    Shell::start(engine);
    return app.exec();
}
