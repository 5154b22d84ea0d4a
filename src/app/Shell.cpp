// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Shell.h"

#include "app/ServiceNotifier.h"
#include "core/DateFormats.h"
#include "core/Diagnostics.h"
#include "core/Preferences.h"
#include "core/TimeZones.h"
#include "generated/QmlFiles.h"
#include "network/NetworkManagerClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTimer>

#include <future>

#include <fontconfig/fontconfig.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Shell {

namespace {

void addSystemFont(const QString &path)
{
    if (!QFile::exists(path) || QFontDatabase::addApplicationFont(path) < 0)
        printLine(QStringLiteral("Font not found: ") + path);
}

// Debian installs Material Icons as TrueType, WOFF and WOFF2 under one family, and Qt picks the
// WOFF2 copy, which FreeType decompresses at every start (several milliseconds before the first
// frame). The shell reads the TrueType file: fontconfig hides the web copies from this process.
void preferTrueTypeIcons()
{
    static const char rules[] = R"(<?xml version="1.0"?>
<fontconfig><selectfont><rejectfont>
  <glob>/usr/share/fonts/woff/material-design-icons-iconfont/*</glob>
  <glob>/usr/share/fonts/eot/material-design-icons-iconfont/*</glob>
</rejectfont></selectfont></fontconfig>)";
    FcConfig *config = FcInitLoadConfig();
    if (!config)
        return;
    if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(rules), FcFalse)
        && FcConfigBuildFonts(config))
        FcConfigSetCurrent(config);
    FcConfigDestroy(config);
}

void returnFreeMemoryNowAndThen(QQuickWindow *window)
{
    auto *timer = new QTimer(window);
    timer->setTimerType(Qt::VeryCoarseTimer);
    QObject::connect(timer, &QTimer::timeout, window, [window] { returnFreeMemory(window); });
    timer->start(60 * 1000);
}

} // namespace

void returnFreeMemory(QQuickWindow *window)
{
    // The renderer's caches: above all Qt Quick's pool of update batches on the render thread,
    // each of which keeps the largest vertex data it ever carried (about 4 MB after half an hour
    // of use). The next frame builds the scene's buffers and pipelines again, a few
    // milliseconds on the render thread. Decoded images that nothing shows go too.
    window->releaseResources();
#if defined(__GLIBC__)
    // glibc keeps freed pages in its arenas (one for each thread that allocates: this one, the
    // render thread, the bus); a trim takes a few milliseconds.
    malloc_trim(0);
#endif
}

void chooseInputMethod()
{
    if (!qEnvironmentVariableIsSet("QT_IM_MODULE"))
        qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
}

void setUpApplication()
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tavik Shell"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
}

void registerPlugins()
{
    // The store finds its file through the data-directory lookup at every request; creating
    // it here fixes its place in the start-up order.
    Preferences::instance();
}

void followTimeZone()
{
    new TimeZoneWatcher(QStringLiteral("/etc/localtime"), QCoreApplication::instance());
}

void loadFonts()
{
    preferTrueTypeIcons();
    const QString appDir = QCoreApplication::applicationDirPath();
    const QStringList fontDirs{QStringLiteral(TAVIK_FONT_DIR), appDir + QStringLiteral("/../share/tavik-shell/fonts")};
    const QStringList bundled{QStringLiteral("AzeretMono_400Regular.ttf"), QStringLiteral("AzeretMono_500Medium.ttf"),
                              QStringLiteral("AzeretMono_700Bold.ttf")};
    for (const QString &name : bundled) {
        bool found = false;
        for (const QString &dir : fontDirs) {
            const QString path = dir + QLatin1Char('/') + name;
            if (QFile::exists(path)) {
                found = QFontDatabase::addApplicationFont(path) >= 0;
                break;
            }
        }
        if (!found)
            printLine(QStringLiteral("Font not found: ") + name);
    }
    addSystemFont(QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
    // Only the survey draws it, but registering it reads only the file's tables (a fraction of a
    // millisecond of the 10 MB), and here that is off the GUI thread and before any text exists.
    addSystemFont(QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"));
}

void prepareEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

QUrl rootUrl()
{
    return QUrl(QString::fromLatin1(QmlFiles::TavikShell));
}

void start(QQmlApplicationEngine &engine)
{
    // Beside the root's compilation and the fonts: the clock's first texts then find ICU loaded.
    DateFormats::prepareInBackground(&engine);
    // Qt Quick packs small images into one texture sized from the window (2048 x 1024 here, 8 MB)
    // and makes it for the first of them. The shell shows one small picture (and the keyboard's
    // icons): a 512 x 512 atlas holds them all.
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH") && !qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT")) {
        qputenv("QSG_ATLAS_WIDTH", "512");
        qputenv("QSG_ATLAS_HEIGHT", "512");
    }
    // Under systemd: the watchdog is fed from now on, also while NetworkManager is awaited.
    auto *notifier = new ServiceNotifier(&engine);
    notifier->start();
    // The QML loader thread compiles the interface while the fonts load and NetworkManager
    // answers; the root is created from that work once both are done.
    auto *compiling = new QQmlComponent(&engine, rootUrl(), QQmlComponent::Asynchronous, &engine);
    // The fonts load on a thread of their own (the font database is thread-safe): fontconfig's
    // configuration alone takes milliseconds, which the GUI thread spends meanwhile on
    // NetworkManager's answers. The root's texts need them, so they are awaited before it.
    auto fonts = std::make_shared<std::future<void>>(std::async(std::launch::async, loadFonts));
    auto createRoot = [&engine, notifier, compiling, fonts] {
        fonts->wait();
        compiling->deleteLater();
        QStringList reasons;
        const auto warnings = QObject::connect(&engine, &QQmlEngine::warnings, &engine, [&reasons](const QList<QQmlError> &errors) {
            for (const QQmlError &error : errors)
                reasons << error.toString();
        });
        engine.load(rootUrl());
        QObject::disconnect(warnings);
        const QList<QObject *> roots = engine.rootObjects();
        auto *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constFirst());
        if (!window) {
            // Without its root the shell shows nothing: it must not report itself ready, and
            // its end lets systemd restart it.
            if (reasons.isEmpty())
                reasons << (roots.isEmpty() ? QStringLiteral("no root object") : QStringLiteral("the root is not a window"));
            printLine(QStringLiteral("The shell cannot start: ") + reasons.join(QStringLiteral("; ")));
            // Queued: this may run before the event loop has started.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
            return;
        }
        notifier->readyAfterFirstFrame(window);
        returnFreeMemoryNowAndThen(window);
    };
    nmClient().connectToDaemon(&engine, [compiling, createRoot] {
        if (compiling->isLoading())
            QObject::connect(compiling, &QQmlComponent::statusChanged, compiling, createRoot, Qt::SingleShotConnection);
        else
            createRoot();
    });
}

} // namespace Shell
