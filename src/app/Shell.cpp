// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Shell.h"

#include "app/ServiceNotifier.h"

#include "core/Diagnostics.h"
#include "core/Preferences.h"
#include "core/TimeZones.h"
#include "network/NetworkManagerClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace Shell {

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
    const QStringList system{
        QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf")};
    for (const QString &path : system) {
        if (!QFile::exists(path) || QFontDatabase::addApplicationFont(path) < 0)
            printLine(QStringLiteral("Font not found: ") + path);
    }
}

void prepareEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

QUrl rootUrl()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Tavik/src/app/TavikShell.qml"));
}

void start(QQmlApplicationEngine &engine)
{
    // Under systemd: the watchdog is fed from now on, also while NetworkManager is awaited.
    auto *notifier = new ServiceNotifier(&engine);
    notifier->start();
    nmClient().connectToDaemon(&engine, [&engine, notifier] {
        engine.load(rootUrl());
        const QList<QObject *> roots = engine.rootObjects();
        notifier->readyAfterFirstFrame(roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constFirst()));
    });
}

} // namespace Shell
