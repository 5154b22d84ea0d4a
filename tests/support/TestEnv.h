// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>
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

class QObject;

// Waits until the preference store has answered the requests made before (on context's loop),
// then lets what those answers scheduled run.
void settlePreferences(QObject &context);

// Reads the preference file as text (empty when absent).
QByteArray readFile(const QString &path);

// Captures what the process prints on standard output (the shell's diagnostics) while it lives
// or until stop().
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();
    // Everything printed so far; capturing goes on.
    QString text();
    QStringList lines();
    int count(const QString &line) { return int(lines().count(line)); }
    int countStartingWith(const QString &prefix);
    // Stops capturing and returns the lines printed meanwhile.
    QStringList stop();

private:
    void restore();
    QTemporaryFile m_file;
    int m_saved = -1;
};
