// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
