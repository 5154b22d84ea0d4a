// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// An instant is milliseconds since the Unix epoch, built from the local date and time with the
// sub-second part dropped; 0 means nothing is pending.
qint64 instantAfterSeconds(qint64 seconds);

// The local date and time now, sub-second part dropped, as epoch milliseconds.
inline qint64 instantNow() { return instantAfterSeconds(0); }
