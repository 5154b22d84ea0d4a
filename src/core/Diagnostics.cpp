// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Diagnostics.h"

#include <cstdio>

namespace {

// Outside text (device ids, error texts of other programs) may hold line breaks; the log keeps
// one line per diagnostic, with each break written as \n and other control characters as \xNN.
QString oneLine(const QString &line)
{
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\r') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('\n'))
            continue;
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator || c == QChar(0x85))
            out += QLatin1String("\\n");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace

void printLine(const QString &line)
{
    // One write with its line break: a line printed from another thread cannot cut in.
    const QByteArray bytes = oneLine(line).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void printUnhandled(const QString &operation, const QString &error)
{
    printLine(QStringLiteral("Unhandled error in %1: %2").arg(operation, error));
}

void RepeatedFailure::failed(const QString &error)
{
    if (error == m_last)
        return;
    m_last = error;
    printUnhandled(m_operation, error);
}
