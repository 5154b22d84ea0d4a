// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// en_US date texts through ICU, so that patterns mean what CLDR says ("hh" is 01-12, "kk" is
// 1-24), which Qt's own format strings do not.
namespace DateFormats {

// Formats an instant with a CLDR pattern such as "hh:mm", "EEEE" or "yyyy-MM-dd – kk:mm:ss".
QString pattern(qint64 epochMs, const QString &pattern);

// Formats an instant with a CLDR skeleton such as "yMMMMd" (the locale picks the layout).
QString skeleton(qint64 epochMs, const QString &skeleton);

// Drops the formatters built so far: each holds the default time zone it was built with.
void forgetTimeZone();

} // namespace DateFormats
