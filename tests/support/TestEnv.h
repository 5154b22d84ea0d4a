#pragma once

#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

// A fresh XDG_DATA_HOME for one test; the previous value comes back when it goes.
class ScopedDataHome
{
public:
    ScopedDataHome();
    ~ScopedDataHome();
    QString path() const { return m_dir.path(); }
    // Where the preference file of this process lives under this data home.
    QString preferencesFile() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious;
};

// Reads the preference file as text (empty when absent).
QByteArray readFile(const QString &path);

// Captures what the process prints on standard output (the shell's diagnostics) while it lives.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();
    // Stops capturing and returns everything printed meanwhile.
    QString text();

private:
    void restore();
    int m_saved = -1;
    FILE *m_file = nullptr;
};
