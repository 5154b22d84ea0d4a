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
//   --fsize BYTES (first)               caps the size of files it may write, SIGXFSZ ignored
#include "core/Preferences.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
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
    std::fprintf(stderr, "usage: tavik-pref-writer [--fsize BYTES] storm TAG | once KEY VALUE | upgrade KEY VALUE\n");
    return 2;
}
