// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Shell.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

// References the statically linked plugin, so that the linker keeps it.
Q_IMPORT_QML_PLUGIN(TavikPlugin)

int main(int argc, char *argv[])
{
    Shell::chooseInputMethod();
    QGuiApplication app(argc, argv);
    Shell::setUpApplication();
    Shell::registerPlugins();
    Shell::followTimeZone();

    // Declared after app, so the engine is destroyed first, while the application still exists.
    QQmlApplicationEngine engine;
    Shell::prepareEngine(engine);
    Shell::start(engine);
    return app.exec();
}
