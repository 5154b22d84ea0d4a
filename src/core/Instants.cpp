// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Instants.h"

#include <QDateTime>

// Cuts the current local time to the whole second, then adds the offset, so results carry no
// milliseconds.
qint64 instantAfterSeconds(qint64 seconds)
{
    QDateTime now = QDateTime::currentDateTime();
    const QTime t = now.time();
    now.setTime(QTime(t.hour(), t.minute(), t.second()));
    return now.addSecs(seconds).toMSecsSinceEpoch();
}
