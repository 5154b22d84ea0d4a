// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for the shell's start-up, memory and idle figures: a minimal Qt Quick window with
// one text, started the way main.cpp starts the shell.
//   tavik-floor            prints frame_ns and the peak so far (frame_hwm_kb) at the first
//                          frame, and exits
//   tavik-floor --idle S   then measures CPU over S seconds
#include "ProbeCommon.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int idleAt = args.indexOf(QStringLiteral("--idle"));
    const double idleSeconds = idleAt > 0 ? args.value(idleAt + 1).toDouble() : 0;

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/bench/Floor.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 2;
    probe::afterFirstReadyFrame(window, [window] {
        return probe::findItem(window->contentItem(), QStringLiteral("floorText")) != nullptr;
    }, [window, idleSeconds] {
        if (idleSeconds > 0)
            probe::measureIdle(window, idleSeconds);
        else
            QCoreApplication::exit(0);
    });
    return app.exec();
}
