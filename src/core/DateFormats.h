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

// Loads ICU's en_US date data (calendar, names, numbers, the time zone) on a thread of its own
// and returns at once. The first formatter costs tens of milliseconds and a few MB of ICU's data;
// the home screen's clock would otherwise pay that on the GUI thread before its first frame.
// Formatters built later find the data in ICU's own caches. The thread is joined when owner goes.
void prepareInBackground(QObject *owner);

// Drops the formatters built so far: each holds the default time zone it was built with.
void forgetTimeZone();

} // namespace DateFormats
