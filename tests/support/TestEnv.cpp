// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"

#include "core/Preferences.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <unistd.h>

// Isolates a test's preferences and captures its standard output. ScopedDataHome changes
// XDG_DATA_HOME first and resets the Preferences singleton afterwards, both on entry and on exit.
// StdoutCapture points the stdout descriptor at a temporary file, and its line helpers all build
// on text().
ScopedDataHome::ScopedDataHome()
    : m_previous(qgetenv("XDG_DATA_HOME"))
    , m_hadPrevious(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path()));
    Preferences::instance().resetForTesting();
}

ScopedDataHome::~ScopedDataHome()
{
    // qgetenv() returns an empty array for unset and empty variables alike, so the flag decides
    // between them.
    if (m_hadPrevious)
        qputenv("XDG_DATA_HOME", m_previous);
    else
        qunsetenv("XDG_DATA_HOME");
    Preferences::instance().resetForTesting();
}

QString ScopedDataHome::preferencesFile() const
{
    // The folder is named after the running executable: /build/tst_wifi gives <data
    // home>/tst_wifi/shared_preferences.json.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return m_dir.path() + QLatin1Char('/') + QFileInfo(exe).completeBaseName()
        + QStringLiteral("/shared_preferences.json");
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

StdoutCapture::StdoutCapture()
{
    m_file.open();
    // Text still buffered from before the capture would otherwise land in the file.
    std::fflush(stdout);
    m_saved = ::dup(STDOUT_FILENO);
    ::dup2(m_file.handle(), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    restore();
}

void StdoutCapture::restore()
{
    if (m_saved < 0)
        return;
    std::fflush(stdout);
    ::dup2(m_saved, STDOUT_FILENO);
    ::close(m_saved);
    // Makes a second call a no-op, as when the destructor follows stop().
    m_saved = -1;
}

QString StdoutCapture::text()
{
    std::fflush(stdout);
    // A second handle: reading through the captured descriptor would move its write offset.
    QFile f(m_file.fileName());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QStringList StdoutCapture::lines()
{
    return text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int StdoutCapture::countStartingWith(const QString &prefix)
{
    int n = 0;
    for (const QString &l : lines())
        n += l.startsWith(prefix) ? 1 : 0;
    return n;
}

QStringList StdoutCapture::stop()
{
    // Flushes and reads while stdout still points at the file.
    const QStringList out = lines();
    restore();
    return out;
}

void settlePreferences(QObject &context)
{
    bool done = false;
    // This read queues behind earlier requests, so its reply marks them as answered only as long
    // as the store replies in order.
    Preferences::instance().readAll(&context, [&](const Reply<Preferences::Map> &) { done = true; });
    QTRY_VERIFY(done);
    QCoreApplication::processEvents();
}
