// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHashFunctions>
#include <functional>
#include <optional>
#include <utility>

// A record of two values, each of its own type and each allowed to be absent. Used for
// label/icon couples, list rows and status rows.
template <typename A, typename B>
struct Pair {
    std::optional<A> first;
    std::optional<B> second;

    friend bool operator==(const Pair &, const Pair &) = default;
};

template <typename A, typename B>
size_t qHash(const Pair<A, B> &p, size_t seed = 0)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, p.first ? qHash(*p.first) : size_t(0x9e3779b9));
    seed = combine(seed, p.second ? qHash(*p.second) : size_t(0x7f4a7c15));
    return seed;
}

template <typename A, typename B>
struct std::hash<Pair<A, B>> {
    size_t operator()(const Pair<A, B> &p) const noexcept { return qHash(p); }
};
