// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusArgument>
#include <QString>
#include <QVariant>

// Turns a value as QtDBus hands it over (QDBusArgument, QDBusVariant, QDBusObjectPath...) into
// plain Qt values, so that the rest of the shell never sees QtDBus types:
//   variants are unwrapped at every depth (a variant inside a variant included),
//   `ay` becomes QByteArray, `as` and `ao` become QStringList (object paths as text),
//   other arrays and structures QVariantList, dictionaries QVariantMap (keys as text),
//   signatures text, basic values stay as they are.
QVariant plainDBusValue(const QVariant &value);
QVariant plainDBusValue(const QDBusArgument &argument);

// A readable form of a received value for error texts, keeping what the plain form drops:
// text in quotes, variants in <>, arrays in [], structures in (), dictionaries in {}.
QString describeDBusValue(const QVariant &value);
