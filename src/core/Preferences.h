// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Reply.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

// The shell's persistent preferences: one JSON object in "shared_preferences.json" under the
// application's data directory. Members keep their first-stored order and unknown members are
// written back unchanged, hence ordered_json.
class Preferences : public QObject
{
    Q_OBJECT
public:
    using Map = nlohmann::ordered_json;

    // The process-wide store (installed at start-up, created at first use).
    static Preferences &instance();

    // Completes on a later turn of the event loop with every preference (a JSON object), or
    // with the error that kept the file from loading; in call order with the other requests: a
    // read made after a write sees the written value. Dropped when context is destroyed first.
    void readAll(QObject *context, std::function<void(const Reply<Map> &)> done);

    // Stores one preference and rewrites the file. Completes (if done is given) with success
    // when the file was written; a failure prints one line itself and keeps the value in memory.
    void write(const std::string &key, Map value, QObject *context = nullptr,
               std::function<void(const Reply<> &)> done = {});

    // Where the file lives now: XDG_DATA_HOME (if set and not empty) or HOME/.local/share,
    // then applicationName(). Creates the directory.
    static Reply<QString> locateFile();

    // How many damaged files are kept beside the preferences file: ".corrupt" (the newest),
    // ".corrupt.1" and up.
    static constexpr int kCorruptKept = 5;

    // Typed readers of a loaded map; they fail when the stored value has another type.
    static Reply<qint64> instantOf(const Map &map, const char *key);           // absent -> 0
    static Reply<QStringList> stringListOf(const Map &map, const char *key);   // absent -> empty

    // Forgets the in-memory map so that the next request loads the file again (tests use it
    // to simulate a restart of the process).
    void resetForTesting()
    {
        m_loaded = false;
        m_map = Map::object();
        m_unsaved = Map::object();
    }

private:
    explicit Preferences(QObject *parent = nullptr);
    // The base name of the running executable, without extension, as it was when the store
    // was created at start-up (not read again later); a failure says why it is unknown.
    static const Reply<QString> &applicationName();
    Reply<> ensureLoaded();
    Reply<> writeFile() const;
    void applyUnsaved();
    // Moves a damaged file aside (keeping the last few) and says in one line where it went.
    static void setAside(const QString &path);

    Map m_map = Map::object();
    Map m_unsaved = Map::object(); // written while the file could not be loaded
    bool m_loaded = false;
};
