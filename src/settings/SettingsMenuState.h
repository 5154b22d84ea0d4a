// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The settings menu: its entries, and what choosing one does. An entry's target is plain data
// ({ page, heading }) that the switcher turns into a page: the navigator keeps past targets,
// and plain data cannot outlive what it points to. The last entry switches nothing: it starts
// the test activation of the home screen.
class SettingsMenuState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The entries in order, each { icon (Material Icons glyph), label }.
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)
public:
    explicit SettingsMenuState(QObject *parent = nullptr);

    static QVariantList entries();
    // The target of the entry at index; invalid for an entry that switches no page.
    static QVariant targetOf(int index);

    /// A tap on the entry at index.
    Q_INVOKABLE void select(int index);
};
