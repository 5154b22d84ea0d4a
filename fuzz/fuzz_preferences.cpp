// SPDX-License-Identifier: GPL-3.0-or-later
// The preference loader on arbitrary file contents: loading never crashes, the typed readers
// only throw their own TypeError, and a write after the load keeps every member the file held.
#include "FuzzSupport.h"

#include "core/Preferences.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QString preferencesPath()
{
    static bool once = [] {
        qputenv("XDG_DATA_HOME", QFile::encodeName(fuzz::scratchDir().path()));
        return true;
    }();
    (void)once;
    QString error;
    return Preferences::locateFile(&error);
}

Preferences::Snapshot load()
{
    Preferences::Snapshot out;
    bool done = false;
    Preferences::instance().readAll(&fuzz::app(), [&](const Preferences::Snapshot &s) {
        out = s;
        done = true;
    });
    fuzz::runUntil(&done);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::app();
    const QString path = preferencesPath();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    Preferences::instance().resetForTesting();
    const Preferences::Snapshot first = load();
    if (!first.ok || !first.map.is_object())
        abort();

    for (const char *key : {"survey_at", "crucial_symptoms_at", "measure_weight_at", "protocol_till"}) {
        try {
            (void)Preferences::instantOf(first.map, key);
        } catch (const Preferences::TypeError &) {
        }
    }
    try {
        (void)Preferences::stringListOf(first.map, "crucial_symptoms");
    } catch (const Preferences::TypeError &) {
    }

    bool written = false, ok = false;
    Preferences::instance().write("measure_weight_at", 1700000000000, &fuzz::app(), [&](bool result) {
        ok = result;
        written = true;
    });
    fuzz::runUntil(&written);
    if (!ok)
        abort();

    // Reload from the file as a new process would: every member survives, in order.
    Preferences::instance().resetForTesting();
    const Preferences::Snapshot second = load();
    Preferences::Map expected = first.map;
    expected["measure_weight_at"] = 1700000000000;
    if (!second.ok || second.map != expected)
        abort();
    return 0;
}
