// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Preferences.h"

#include "core/Diagnostics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStringList>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char kFileName[] = "shared_preferences.json";

// QSaveFile renames atomically but does not sync the directory entry; without this a power cut
// right after the rename may bring back the old file, or none.
void syncDirectory(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void deliver(QObject *context, QObject *fallback, std::function<void()> fn)
{
    QTimer::singleShot(0, context ? context : fallback, std::move(fn));
}

} // namespace

Preferences::Preferences(QObject *parent)
    : QObject(parent)
{
    // The store is created at start-up, while the link still names the binary that runs.
    applicationName();
}

const Reply<QString> &Preferences::applicationName()
{
    // Read once: after a package upgrade has renamed a new binary over the running one, the
    // link reads ".../tavik-shell (deleted)", and a name taken from it then would move every
    // later write to another folder.
    static const Reply<QString> name = [] {
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink("/proc/self/exe", target.data(), size_t(target.size()));
        if (length < 0) {
            return Reply<QString>::failure(QStringLiteral("the preferences folder is unknown: /proc/self/exe cannot be read (%1)")
                                               .arg(QString::fromLocal8Bit(::strerror(errno))));
        }
        target.truncate(length);
        const QString base = QFileInfo(QFile::decodeName(target)).completeBaseName();
        if (base.isEmpty()) {
            return Reply<QString>::failure(
                QStringLiteral("the preferences folder is unknown: the program's file %1 gives no name")
                    .arg(QFile::decodeName(target)));
        }
        return Reply<QString>::success(base);
    }();
    return name;
}

Preferences &Preferences::instance()
{
    static Preferences *store = new Preferences(QCoreApplication::instance());
    return *store;
}

Reply<QString> Preferences::locateFile()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty()) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            return Reply<QString>::failure(
                QStringLiteral("cannot find the data directory: neither XDG_DATA_HOME nor HOME is set"));
        dataHome = home + QStringLiteral("/.local/share");
    }
    const Reply<QString> &name = applicationName();
    if (!name.ok) {
        // Without its own folder the file would land in the data home itself, beside other
        // programs' files. Every request fails; the log says why once, not at every reload.
        static bool told = false;
        if (!std::exchange(told, true))
            printLine(QStringLiteral("Preferences are neither read nor saved in this run: ") + name.error);
        return Reply<QString>::failure(name.error);
    }
    const QString dir = dataHome + QLatin1Char('/') + name.value;
    if (!QDir().mkpath(dir))
        return Reply<QString>::failure(QStringLiteral("cannot create directory %1").arg(dir));
    return Reply<QString>::success(dir + QLatin1Char('/') + QLatin1String(kFileName));
}

Reply<> Preferences::ensureLoaded()
{
    if (m_loaded)
        return Reply<>::success();
    const Reply<QString> located = locateFile();
    if (!located.ok)
        return Reply<>::failure(located.error);
    const QString &path = located.value;
    QFile file(path);
    if (!file.exists()) {
        m_map = Map::object();
        m_loaded = true;
        applyUnsaved();
        return Reply<>::success();
    }
    if (!file.open(QIODevice::ReadOnly))
        return Reply<>::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray text = file.readAll();
    file.close();
    Map parsed = Map::object();
    if (!text.isEmpty()) {
        parsed = Map::parse(text.constData(), text.constData() + text.size(), nullptr, false);
        if (!parsed.is_object()) {
            // A damaged file must not lock the tiles off for good: keep it for inspection and
            // start again from nothing.
            setAside(path);
            parsed = Map::object();
        }
    }
    m_map = std::move(parsed);
    m_loaded = true;
    applyUnsaved();
    return Reply<>::success();
}

void Preferences::setAside(const QString &path)
{
    // The newest damaged file is ".corrupt", older ones ".corrupt.1" (the one before) and up;
    // the oldest beyond the last few are dropped.
    const QString aside = path + QStringLiteral(".corrupt");
    const auto numbered = [&aside](int n) { return n == 0 ? aside : aside + QLatin1Char('.') + QString::number(n); };
    QFile::remove(numbered(kCorruptKept - 1));
    for (int n = kCorruptKept - 2; n >= 0; --n) {
        if (QFile::exists(numbered(n)))
            QFile::rename(numbered(n), numbered(n + 1));
    }
    QFile file(path);
    if (file.rename(aside)) {
        printLine(QStringLiteral("Preferences file is not a JSON object; moved it to %1 and started afresh").arg(aside));
    } else {
        printLine(QStringLiteral("Preferences file is not a JSON object and could not be moved to %1 (%2); started "
                                 "afresh, the next write replaces it")
                      .arg(aside, file.errorString()));
    }
}

void Preferences::applyUnsaved()
{
    for (auto it = m_unsaved.begin(); it != m_unsaved.end(); ++it)
        m_map[it.key()] = it.value();
    m_unsaved = Map::object();
}

Reply<> Preferences::writeFile() const
{
    const Reply<QString> located = locateFile();
    if (!located.ok)
        return Reply<>::failure(located.error);
    const QString &path = located.value;
    QSaveFile file(path);
    // Unbuffered, so that a full disk fails the write itself: through QIODevice's buffer it
    // would fail only in commit()'s last flush, which QSaveFile does not count as an error,
    // and the empty new file would replace the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Reply<>::failure(QStringLiteral("cannot open %1 for writing: %2").arg(path, file.errorString()));
    const std::string text = m_map.dump(-1, ' ', false, Map::error_handler_t::replace);
    const qint64 written = file.write(text.data(), qint64(text.size()));
    if (written != qint64(text.size())) {
        const QString why = file.error() != QFileDevice::NoError
                                ? file.errorString()
                                : QStringLiteral("the disk took %1 of %2 bytes").arg(written).arg(text.size());
        file.cancelWriting();
        return Reply<>::failure(QStringLiteral("cannot write %1: %2").arg(path, why));
    }
    // commit() syncs too but ignores a failure: what the disk did not keep must not replace
    // the old file.
    if (::fsync(file.handle()) != 0) {
        const QString why = QString::fromLocal8Bit(::strerror(errno));
        file.cancelWriting();
        return Reply<>::failure(QStringLiteral("cannot write %1: %2").arg(path, why));
    }
    if (!file.commit())
        return Reply<>::failure(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    syncDirectory(QFileInfo(path).absolutePath());
    return Reply<>::success();
}

void Preferences::readAll(QObject *context, std::function<void(const Reply<Map> &)> done)
{
    const Reply<> loaded = ensureLoaded();
    Reply<Map> reply = loaded.ok ? Reply<Map>::success(m_map) : Reply<Map>::failure(loaded.error);
    deliver(context, this, [done = std::move(done), reply = std::move(reply)] {
        if (done)
            done(reply);
    });
}

void Preferences::write(const std::string &key, Map value, QObject *context, std::function<void(const Reply<> &)> done)
{
    Reply<> result = ensureLoaded();
    if (result.ok) {
        m_map[key] = std::move(value);
        result = writeFile();
    } else {
        // The file could not be loaded: the value still holds for the rest of the process and
        // joins the map once a load succeeds.
        m_unsaved[key] = std::move(value);
    }
    if (!result.ok)
        printLine(QStringLiteral("Error saving preferences to disk: ") + result.error);
    if (done)
        deliver(context, this, [done = std::move(done), result = std::move(result)] { done(result); });
}

Reply<qint64> Preferences::instantOf(const Map &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return Reply<qint64>::success(0);
    if (!it->is_number_integer())
        return Reply<qint64>::failure(QStringLiteral("preference %1 is not an integer").arg(QLatin1String(key)));
    return Reply<qint64>::success(it->get<qint64>());
}

Reply<QStringList> Preferences::stringListOf(const Map &map, const char *key)
{
    QStringList out;
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return Reply<QStringList>::success(out);
    if (!it->is_array())
        return Reply<QStringList>::failure(QStringLiteral("preference %1 is not a list").arg(QLatin1String(key)));
    for (const auto &v : *it) {
        if (!v.is_string())
            return Reply<QStringList>::failure(
                QStringLiteral("preference %1 holds a value that is not a text").arg(QLatin1String(key)));
        out << QString::fromStdString(v.get<std::string>());
    }
    return Reply<QStringList>::success(out);
}
