// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The text form of a value as the shell shows and prints it: an absent value is "null", a
// list is "[" + its elements' text forms joined by ", " + "]", a flag "true" or "false".
QString textForm(const QVariant &value);

// Gives views the same text form, so that none of them turns a value into text itself.
class TextForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString of(const QVariant &value) const { return textForm(value); }
};
