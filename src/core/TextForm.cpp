// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/TextForm.h"

#include <QJSValue>
#include <QLocale>
#include <QStringList>
#include <QVariantList>

// Unwraps the value, then tests for absence, scalars and lists in that order, leaving the rest to
// Qt's own conversion. Lists recurse per element, so nested ones keep their brackets.
QString textForm(const QVariant &value)
{
    QVariant v = value;
    // A script value hides its real type from the checks below; undefined unwraps to an invalid
    // variant and so reads "null".
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        v = v.value<QJSValue>().toVariant();
    if (!v.isValid() || v.isNull() || v.metaType() == QMetaType::fromType<std::nullptr_t>())
        return QStringLiteral("null");
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        // The fewest digits that read back as the same double: 0.1 gives "0.1".
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QString:
        return v.toString();
    default:
        break;
    }
    if (v.metaType() != QMetaType::fromType<QByteArray>() && v.canConvert<QVariantList>()) {
        QStringList parts;
        const QVariantList items = v.value<QVariantList>();
        for (const QVariant &item : items)
            parts << textForm(item);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return v.toString();
}
