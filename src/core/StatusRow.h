// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// A status row as StatusList shows it: the pair (label, pair (icon glyph, value)) in the form
// QML reads, { first: label, second: { first: icon, second: value } }. The value is shown in
// its text form.
inline QVariantMap statusRow(const QString &label, const QString &icon, const QVariant &value)
{
    const QVariantMap iconAndValue{{QStringLiteral("first"), icon}, {QStringLiteral("second"), value}};
    return {{QStringLiteral("first"), label}, {QStringLiteral("second"), iconAndValue}};
}
