// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/DBusValues.h"

#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QStringList>

namespace {

// Turns values received over D-Bus into plain Qt values, so that callers need no D-Bus types. Two
// routes call each other: readElement() and readArray() walk a still marshalled QDBusArgument,
// while plainDBusValue() unwraps a QVariant and goes down into lists and maps. Arrays become byte
// arrays, string lists or variant lists, maps become QVariantMap, and structures become lists of
// their fields.
QVariant readElement(const QDBusArgument &arg);

QVariant readArray(const QDBusArgument &arg)
{
    // Taken before anything is read, because reading moves the argument on. It also keeps the type
    // of an empty array: an empty "as" still gives a QStringList.
    const QString signature = arg.currentSignature();
    if (signature == QLatin1String("ay")) {
        QByteArray bytes;
        arg >> bytes;
        return bytes;
    }
    QVariantList items;
    arg.beginArray();
    while (!arg.atEnd())
        items.append(readElement(arg));
    arg.endArray();
    if (signature == QLatin1String("as") || signature == QLatin1String("ao")) {
        QStringList texts;
        texts.reserve(items.size());
        for (const QVariant &item : std::as_const(items))
            texts.append(item.toString());
        return texts;
    }
    return items;
}

QVariant readElement(const QDBusArgument &arg)
{
    switch (arg.currentType()) {
    case QDBusArgument::ArrayType:
        return readArray(arg);
    case QDBusArgument::MapType: {
        QVariantMap map;
        arg.beginMap();
        while (!arg.atEnd()) {
            arg.beginMapEntry();
            // Key and value have to be read in this order, since the argument can only be read
            // forwards.
            const QVariant key = readElement(arg);
            const QVariant value = readElement(arg);
            arg.endMapEntry();
            // Keys become text whatever their D-Bus type, so a numeric key 7 is found under "7".
            map.insert(key.toString(), value);
        }
        arg.endMap();
        return map;
    }
    case QDBusArgument::StructureType: {
        QVariantList fields;
        arg.beginStructure();
        while (!arg.atEnd())
            fields.append(readElement(arg));
        arg.endStructure();
        return fields;
    }
    default:
        // Basic values and variants end up here; a variant's content may itself be a container,
        // which the call unwraps.
        return plainDBusValue(arg.asVariant());
    }
}

} // namespace

QVariant plainDBusValue(const QDBusArgument &argument)
{
    return readElement(argument);
}

QVariant plainDBusValue(const QVariant &value)
{
    const int type = value.userType();
    if (type == qMetaTypeId<QDBusVariant>())
        return plainDBusValue(value.value<QDBusVariant>().variant());
    if (type == qMetaTypeId<QDBusArgument>())
        return readElement(value.value<QDBusArgument>());
    if (type == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (type == qMetaTypeId<QDBusSignature>())
        return value.value<QDBusSignature>().signature();
    if (type == QMetaType::QVariantList) {
        QVariantList items = value.toList();
        for (QVariant &item : items)
            item = plainDBusValue(item);
        return items;
    }
    if (type == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = plainDBusValue(it.value());
        return map;
    }
    // Numbers, strings, byte arrays and string lists are already plain and pass through unchanged.
    return value;
}
