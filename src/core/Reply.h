// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <utility>
#include <variant>

// The one result of anything that can fail, across every module: the value on success, else
// an error text (for a service call "<D-Bus error name>: <message>"). Reply<> carries no value.
template <typename T = std::monostate>
struct Reply
{
    bool ok = false;
    T value{};
    QString error;

    static Reply success(T v = T{}) { return Reply{true, std::move(v), {}}; }
    static Reply failure(QString e) { return Reply{false, T{}, std::move(e)}; }
};
