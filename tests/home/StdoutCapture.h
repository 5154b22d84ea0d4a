#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

// Sends the process's standard output to a file while it lives, so that a test can read the
// diagnostic lines the shell prints.
class StdoutCapture
{
public:
    StdoutCapture()
    {
        m_file.open();
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        ::dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture()
    {
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }
    QStringList lines()
    {
        std::fflush(stdout);
        QFile f(m_file.fileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    int count(const QString &line) { return int(lines().count(line)); }
    int countStartingWith(const QString &prefix)
    {
        int n = 0;
        for (const QString &l : lines())
            n += l.startsWith(prefix);
        return n;
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};
