#pragma once

#include <QString>

// The outcome of one asynchronous bus operation. On failure, error holds the D-Bus error
// name, a colon and the error message.
template <typename T>
struct Reply {
    bool ok = false;
    T value{};
    QString error;
};

// One line "Unhandled error in <operation>: <error>", for callers that do not act on a failure.
void printUnhandled(const QString &operation, const QString &error);
