// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

class QObject;

// en_US date texts through ICU, so that patterns mean what CLDR says ("hh" is 01-12, "kk" is
// 1-24), which Qt's own format strings do not.
namespace DateFormats {

// Formats an instant with a CLDR pattern such as "hh:mm", "EEEE" or "yyyy-MM-dd – kk:mm:ss".
QString pattern(qint64 epochMs, const QString &pattern);

// Formats an instant with a CLDR skeleton such as "yMMMMd" (the locale picks the layout).
QString skeleton(qint64 epochMs, const QString &skeleton);

// Builds the home screen's formatters (the clock, the weekday, the date) on a thread of its own
// and returns at once: the first formatter costs milliseconds and a few MB of ICU's data, which
// the GUI thread would otherwise pay before its first frame. The first text formatted afterwards
// takes them over, waiting for the thread if it is still at work. When owner goes first, the
// thread is joined.
void prepareInBackground(QObject *owner);

// Drops the formatters built so far: each holds the default time zone it was built with.
void forgetTimeZone();

} // namespace DateFormats
