#include "TestEnv.h"

#include "core/Preferences.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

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
