// SPDX-License-Identifier: GPL-3.0-or-later
// The preference loader on arbitrary file contents: loading never crashes, the typed readers
// answer every stored value (with a value or an error, never by throwing), and a write after the
// load keeps every member the file held.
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
    const Reply<QString> located = Preferences::locateFile();
    if (!located.ok)
        abort();
    return located.value;
}

Reply<Preferences::Map> load()
{
    Reply<Preferences::Map> out;
    bool done = false;
    Preferences::instance().readAll(&fuzz::app(), [&](const Reply<Preferences::Map> &s) {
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
    const Reply<Preferences::Map> first = load();
    if (!first.ok || !first.value.is_object())
        abort();

    // Every member is read both ways; a failure must say why.
    for (const auto &[key, value] : first.value.items()) {
        (void)value;
        const Reply<qint64> instant = Preferences::instantOf(first.value, key.c_str());
        const Reply<QStringList> list = Preferences::stringListOf(first.value, key.c_str());
        if ((!instant.ok && instant.error.isEmpty()) || (!list.ok && list.error.isEmpty()))
            abort();
    }

    bool written = false, ok = false;
    Preferences::instance().write("measure_weight_at", 1700000000000, &fuzz::app(), [&](const Reply<> &result) {
        ok = result.ok;
        written = true;
    });
    fuzz::runUntil(&written);
    if (!ok)
        abort();

    // Reload from the file as a new process would: every member survives, in order.
    Preferences::instance().resetForTesting();
    const Reply<Preferences::Map> second = load();
    Preferences::Map expected = first.value;
    expected["measure_weight_at"] = 1700000000000;
    if (!second.ok || second.value != expected)
        abort();
    return 0;
}
