// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/DBusValues.h"

#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QList>
#include <QStringList>

#include <utility>

namespace {

// The one walk over a QDBusArgument. What each kind of element becomes is left to Form, so the
// plain value and the readable text are read the same way.
template <typename Form>
typename Form::Result walkArgument(const QDBusArgument &arg)
{
    using Result = typename Form::Result;
    // Each case consumes exactly one element, nested content included. The atEnd() loops below
    // rely on this to move on to the next sibling and to stop at the end of their own container.
    switch (arg.currentType()) {
    case QDBusArgument::ArrayType: {
        // Taken before beginArray(), because inside the array the current signature is that of an
        // element. It also gives the element type of an empty array.
        const QString signature = arg.currentSignature();
        if (signature == QLatin1String("ay")) {
            QByteArray bytes;
            arg >> bytes;
            return Form::bytes(bytes);
        }
        QList<Result> items;
        arg.beginArray();
        while (!arg.atEnd())
            items.append(walkArgument<Form>(arg));
        arg.endArray();
        return Form::array(signature, items);
    }
    case QDBusArgument::MapType: {
        QList<std::pair<Result, Result>> entries;
        arg.beginMap();
        while (!arg.atEnd()) {
            arg.beginMapEntry();
            // Key and value are read in two statements because each read advances the argument; as
            // operands of one call their order would not be fixed.
            Result key = walkArgument<Form>(arg);
            Result value = walkArgument<Form>(arg);
            arg.endMapEntry();
            entries.append({std::move(key), std::move(value)});
        }
        arg.endMap();
        return Form::map(entries);
    }
    case QDBusArgument::StructureType: {
        QList<Result> fields;
        arg.beginStructure();
        while (!arg.atEnd())
            fields.append(walkArgument<Form>(arg));
        arg.endStructure();
        return Form::structure(fields);
    }
    case QDBusArgument::VariantType: {
        QDBusVariant inner;
        // This unwraps one level only. The content may itself be a QDBusArgument or another
        // variant, so Form::variant() has to carry on from there.
        arg >> inner;
        return Form::variant(inner.variant());
    }
    default:
        // Basic types end here. Object paths and signatures come out as their QtDBus types, which
        // Form::value() still has to turn into text.
        return Form::value(arg.asVariant());
    }
}

// Elements reach array(), map() and structure() already converted by the walk, so these only
// package plain values; variant() and value() do the remaining conversion.
struct PlainForm {
    using Result = QVariant;

    static QVariant bytes(const QByteArray &bytes) { return bytes; }
    static QVariant array(const QString &signature, const QList<QVariant> &items)
    {
        // The signature decides, not the items, so an empty "as" still becomes an empty
        // QStringList rather than a QVariantList. Object paths are already text by now, so
        // toString() loses nothing.
        if (signature == QLatin1String("as") || signature == QLatin1String("ao")) {
            QStringList texts;
            texts.reserve(items.size());
            for (const QVariant &item : items)
                texts.append(item.toString());
            return texts;
        }
        return QVariantList(items);
    }
    static QVariant map(const QList<std::pair<QVariant, QVariant>> &entries)
    {
        // The map sorts by key text and a repeated key keeps its last value: integer keys 2 and 10
        // come out as "10", "2".
        QVariantMap map;
        for (const auto &[key, value] : entries)
            map.insert(key.toString(), value);
        return map;
    }
    static QVariant structure(const QList<QVariant> &fields) { return QVariantList(fields); }
    static QVariant variant(const QVariant &inner) { return plainDBusValue(inner); }
    static QVariant value(const QVariant &value) { return plainDBusValue(value); }
};

// Elements arrive here as finished text, quotes and brackets included, so the containers only join
// them. A structure of the string a and a variant holding 5 becomes ("a", <5>).
struct TextForm {
    using Result = QString;

    static QString bytes(const QByteArray &bytes)
    {
        QStringList parts;
        // The cast keeps bytes above 127 from turning negative where char is signed: the bytes 1
        // and 255 give [1, 255].
        for (const char byte : bytes)
            parts << describeDBusValue(QVariant::fromValue(uchar(byte)));
        return QStringLiteral("[%1]").arg(parts.join(QStringLiteral(", ")));
    }
    static QString array(const QString &, const QList<QString> &items)
    {
        return QStringLiteral("[%1]").arg(items.join(QStringLiteral(", ")));
    }
    static QString map(const QList<std::pair<QString, QString>> &entries)
    {
        // A list of parts, not a map, so entries stay in the order received and repeated keys
        // remain visible.
        QStringList parts;
        for (const auto &[key, value] : entries)
            parts << key + QStringLiteral(": ") + value;
        return QStringLiteral("{%1}").arg(parts.join(QStringLiteral(", ")));
    }
    static QString structure(const QList<QString> &fields)
    {
        return QStringLiteral("(%1)").arg(fields.join(QStringLiteral(", ")));
    }
    static QString variant(const QVariant &inner) { return QStringLiteral("<%1>").arg(describeDBusValue(inner)); }
    static QString value(const QVariant &value) { return describeDBusValue(value); }
};

} // namespace

QVariant plainDBusValue(const QDBusArgument &argument)
{
    return walkArgument<PlainForm>(argument);
}

// Recursion ends at a value that is none of the types tested here: a variant holding a variant
// holding 5 takes two unwrapping steps and then returns 5.
QVariant plainDBusValue(const QVariant &value)
{
    const int type = value.userType();
    if (type == qMetaTypeId<QDBusVariant>())
        return plainDBusValue(value.value<QDBusVariant>().variant());
    if (type == qMetaTypeId<QDBusArgument>())
        return walkArgument<PlainForm>(value.value<QDBusArgument>());
    if (type == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (type == qMetaTypeId<QDBusSignature>())
        return value.value<QDBusSignature>().signature();
    if (type == QMetaType::QVariantList) {
        // A copy is converted, so the caller's value stays as it was. Items need their own pass
        // because a list can hold variants or undecoded arguments.
        QVariantList items = value.toList();
        for (QVariant &item : items)
            item = plainDBusValue(item);
        return items;
    }
    if (type == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        // Only the values are converted; the keys of a QVariantMap are text already.
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = plainDBusValue(it.value());
        return map;
    }
    return value;
}

QString describeDBusValue(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return walkArgument<TextForm>(value.value<QDBusArgument>());
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return QStringLiteral("<%1>").arg(describeDBusValue(value.value<QDBusVariant>().variant()));
    // The quotes tell the string "5" from the number 5 in an error text.
    if (value.metaType() == QMetaType::fromType<QString>())
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (value.metaType() == QMetaType::fromType<QDBusSignature>())
        return value.value<QDBusSignature>().signature();
    // A QByteArray is kept out because it could be taken for a list too; it falls through to
    // toString() and appears as text. Strings were dealt with above for the same reason.
    if (value.metaType() != QMetaType::fromType<QByteArray>() && value.canConvert<QVariantList>()) {
        QStringList parts; // arrays QtDBus demarshals itself, such as "as"
        const QVariantList items = value.value<QVariantList>();
        for (const QVariant &item : items)
            parts << describeDBusValue(item);
        return QStringLiteral("[%1]").arg(parts.join(QStringLiteral(", ")));
    }
    if (value.canConvert<QString>())
        return value.toString();
    // A type with no text form still leaves a mark, so the other elements keep their places, as in
    // [1, ?].
    return QStringLiteral("?");
}
