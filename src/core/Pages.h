// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The pages and dialogs that the first frame does not show, declared by type as Component
// properties of one document that the root names with setSource. Declared in the views that open
// them, their types would all be loaded before the home screen's first frame; this document is
// compiled after that frame instead, and a renamed page fails its load there, at start.
// Views reach it as Pages.all.<page>; a read before the compile is done completes it at once.
// The root asks for the compile with prepareAfterFirstFrame() and makes what it defers when
// `ready` turns true.
class Pages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject *all READ all CONSTANT)
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
public:
    explicit Pages(QQmlEngine *engine);
    static Pages *create(QQmlEngine *engine, QJSEngine *) { return new Pages(engine); }

    static void setSource(const QUrl &source);

    // Once window has drawn its next frame, starts compiling the document on the QML loader
    // thread; all() then finds it ready.
    Q_INVOKABLE void prepareAfterFirstFrame(QQuickWindow *window);

    QObject *all();
    // Whether all() answers without compiling on the spot (or has failed for good).
    bool isReady() const { return m_ready; }

Q_SIGNALS:
    void readyChanged();

private:
    void fail(const QString &errors);
    void setReady();

    QQmlEngine *m_engine;
    QPointer<QObject> m_all;
    bool m_ready = false;
    bool m_preparing = false;
    bool m_failed = false;
};
