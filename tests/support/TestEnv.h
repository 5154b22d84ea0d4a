#pragma once

#include <QString>
#include <QTemporaryDir>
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
