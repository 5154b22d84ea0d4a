#include "TestEnv.h"

#include "core/Preferences.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

ScopedDataHome::ScopedDataHome()
    : m_previous(qgetenv("XDG_DATA_HOME"))
    , m_hadPrevious(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path()));
    Preferences::instance().resetForTesting();
}

ScopedDataHome::~ScopedDataHome()
{
    if (m_hadPrevious)
        qputenv("XDG_DATA_HOME", m_previous);
    else
        qunsetenv("XDG_DATA_HOME");
    Preferences::instance().resetForTesting();
}

QString ScopedDataHome::preferencesFile() const
{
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
    std::fflush(stdout);
    m_saved = ::dup(STDOUT_FILENO);
    m_file = std::tmpfile();
    ::dup2(::fileno(m_file), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    restore();
    if (m_file)
        std::fclose(m_file);
}

void StdoutCapture::restore()
{
    if (m_saved < 0)
        return;
    std::fflush(stdout);
    ::dup2(m_saved, STDOUT_FILENO);
    ::close(m_saved);
    m_saved = -1;
}

QString StdoutCapture::text()
{
    restore();
    std::rewind(m_file);
    QByteArray out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, m_file)) > 0)
        out.append(buf, qsizetype(n));
    return QString::fromUtf8(out);
}
