#pragma once

// The connectivity client's bus/Reply.h is the one definition where it exists; this header
// stands in for it until then, so the two never define the type twice.
#if __has_include("bus/Reply.h")
#include "bus/Reply.h"
#else

#include <QString>

// The outcome of an asynchronous service call: the value on success, else the error
// ("<D-Bus error name>: <message>").
template <typename T>
struct Reply
{
    bool ok = false;
    T value{};
    QString error;
};

#endif
