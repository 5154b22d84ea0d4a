// SPDX-License-Identifier: GPL-3.0-or-later
// Writes preferences through the shell's store, for the fault tests that kill it or take its
// disk away.
//   tavik-pref-writer storm TAG         rewrites "state" forever, printing "committed TAG SEQ"
//                                       after each write that reached the file
//   tavik-pref-writer once KEY VALUE    writes one preference, prints "write ok|failed", reads it
//                                       back from the store and prints "read <value>"
//   tavik-pref-writer upgrade KEY VALUE prints "ready", waits for a line on standard input (the
//                                       test replaces the binary meanwhile), then writes one
//                                       preference and prints "write ok|failed" and the file
//   tavik-pref-writer steps STEP...     runs the steps in order, in one process (one store):
//                                         write:KEY=VALUE  prints "write KEY ok|failed"
//                                         read             prints "read <map as JSON>" or
//                                                          "read failed: <error>"
//                                         sh:COMMAND       runs COMMAND with /bin/sh (the test
//                                                          fills or frees the disk meanwhile)
//   --fsize BYTES (first)               caps the size of files it may write, SIGXFSZ ignored
#include "core/Preferences.h"

#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/resource.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--fsize")) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t cap = args.value(1).toULongLong();
        const rlimit limit{cap, cap};
        setrlimit(RLIMIT_FSIZE, &limit);
        args = args.mid(2);
    }
    Preferences &store = Preferences::instance();

    if (args.value(0) == QLatin1String("storm")) {
        const int tag = args.value(1).toInt();
        // Large enough that a kill often lands in the middle of writing the file.
        const std::string pad(48 * 1024, 'x');
        for (int seq = 0;; ++seq) {
            store.write("state", Preferences::Map{{"tag", tag}, {"seq", seq}, {"pad", pad}});
            std::printf("committed %d %d\n", tag, seq);
            std::fflush(stdout);
        }
    }

    if (args.value(0) == QLatin1String("upgrade")) {
        std::printf("ready\n");
        std::fflush(stdout);
        char line[64];
        if (!std::fgets(line, sizeof line, stdin))
            return 3;
        const std::string key = args.value(1).toStdString();
        const std::string value = args.value(2).toStdString();
        store.write(key, value, &app, [&](const Reply<> &written) {
            std::printf("write %s\n%s\n", written.ok ? "ok" : "failed", qPrintable(Preferences::locateFile().value));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
        return app.exec();
    }

    if (args.value(0) == QLatin1String("once")) {
        const std::string key = args.value(1).toStdString();
        const std::string value = args.value(2).toStdString();
        store.write(key, value, &app, [&](const Reply<> &written) {
            std::printf("write %s\n", written.ok ? "ok" : "failed");
            std::fflush(stdout);
            store.readAll(&app, [&](const Reply<Preferences::Map> &snap) {
                const auto it = snap.value.find(key);
                std::printf("read %s\n", it != snap.value.end() && it->is_string() ? it->get<std::string>().c_str() : "<none>");
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        });
        return app.exec();
    }
    if (args.value(0) == QLatin1String("steps")) {
        const QStringList steps = args.mid(1);
        std::function<void(qsizetype)> run = [&](qsizetype i) {
            if (i == steps.size()) {
                QCoreApplication::exit(0);
                return;
            }
            const QString step = steps.at(i);
            const auto next = [&run, i] { run(i + 1); };
            if (step.startsWith(QLatin1String("write:"))) {
                const qsizetype eq = step.indexOf(QLatin1Char('='));
                const std::string key = step.mid(6, eq - 6).toStdString();
                const std::string value = step.mid(eq + 1).toStdString();
                store.write(key, value, &app, [key, next](const Reply<> &written) {
                    std::printf("write %s %s\n", key.c_str(), written.ok ? "ok" : "failed");
                    std::fflush(stdout);
                    next();
                });
            } else if (step == QLatin1String("read")) {
                store.readAll(&app, [next](const Reply<Preferences::Map> &snap) {
                    if (snap.ok)
                        std::printf("read %s\n", snap.value.dump().c_str());
                    else
                        std::printf("read failed: %s\n", qPrintable(snap.error));
                    std::fflush(stdout);
                    next();
                });
            } else if (step.startsWith(QLatin1String("sh:"))) {
                std::fflush(stdout);
                const int status = std::system(qPrintable(step.mid(3)));
                if (status != 0)
                    std::printf("sh exited with %d: %s\n", status, qPrintable(step.mid(3)));
                QTimer::singleShot(0, &app, next);
            } else {
                std::fprintf(stderr, "unknown step %s\n", qPrintable(step));
                QCoreApplication::exit(2);
            }
        };
        QTimer::singleShot(0, &app, [&run] { run(0); });
        return app.exec();
    }
    std::fprintf(stderr, "usage: tavik-pref-writer [--fsize BYTES] storm TAG | once KEY VALUE | upgrade KEY VALUE"
                         " | steps STEP...\n");
    return 2;
}
