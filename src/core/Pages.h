// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The pages and dialogs that the first frame does not show, declared by type as Component
// properties of one document that the root names with setSource. Declared in the views that open
// them, their types would all be loaded before the home screen's first frame; this document is
// compiled after that frame instead, and a renamed page fails its load there, at start.
// Views reach it as Pages.all.<page>; a read before the compile is done completes it at once.
class Pages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject *all READ all CONSTANT)
public:
    explicit Pages(QQmlEngine *engine);
    static Pages *create(QQmlEngine *engine, QJSEngine *) { return new Pages(engine); }

    static void setSource(const QUrl &source);

    // Starts compiling the document on the QML loader thread; all() then finds it ready.
    static void prepare(QQmlEngine &engine);

    QObject *all();

private:
    QQmlEngine *m_engine;
    QPointer<QObject> m_all;
};
