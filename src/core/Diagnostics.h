// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <utility>

// The shell's diagnostics are single plain lines on standard output, no level, no time stamp.
// Line breaks in the text are written as \n, other control characters as \xNN, so outside text
// carried in a line never splits it.
void printLine(const QString &line);

// One line "Unhandled error in <operation>: <error>", for callers that do not act on a failure.
void printUnhandled(const QString &operation, const QString &error);

// A failure that comes back at every turn of a periodic job (a reload every 30 s) is printed
// once as an unhandled error, and again only when its text changes or after the job succeeded.
class RepeatedFailure
{
public:
    explicit RepeatedFailure(QString operation) : m_operation(std::move(operation)) {}
    void failed(const QString &error);
    void succeeded() { m_last.clear(); }

private:
    QString m_operation;
    QString m_last;
};

// Lets QML print the same plain lines (console.log would add a prefix and go to stderr).
class Diagnostics : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void print(const QString &line) const { printLine(line); }
};
