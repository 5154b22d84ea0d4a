// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Diagnostics.h"

#include <cstdio>

void printLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printUnhandled(const QString &operation, const QString &error)
{
    // A service's error text may be a whole traceback; the log keeps one line per failure,
    // with the line breaks written as \n.
    QString text = error;
    text.replace(QLatin1String("\r\n"), QLatin1String("\\n"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\n"));
    printLine(QStringLiteral("Unhandled error in %1: %2").arg(operation, text));
}
