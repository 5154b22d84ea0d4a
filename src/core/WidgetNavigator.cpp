// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/WidgetNavigator.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>

// Keeps the page shown in the settings panel with a history of earlier pages, and passes each
// pushed page to one registered callback. C++ and QML share a single object: instance() makes it
// on first use and create() hands the same one to the QML engine, still owned by C++. A script
// callback is wrapped as a C++ one, so pushRoute deals with one kind.
WidgetNavigator::WidgetNavigator(QObject *parent)
    : QObject(parent)
{
}

WidgetNavigator &WidgetNavigator::instance()
{
    static WidgetNavigator *navigator = new WidgetNavigator(QCoreApplication::instance());
    return *navigator;
}

WidgetNavigator *WidgetNavigator::create(QQmlEngine *, QJSEngine *engine)
{
    WidgetNavigator *navigator = &instance();
    navigator->m_engine = engine;
    QQmlEngine::setObjectOwnership(navigator, QQmlEngine::CppOwnership);
    return navigator;
}

void WidgetNavigator::pushRoute(const QVariant &page)
{
    // The first push finds no valid page and adds no history; pushing A, B, C leaves A, B here.
    if (m_currentWidget.isValid())
        m_backstack.append(m_currentWidget);
    if (m_cb)
        m_cb(page);
    m_currentWidget = page;
    Q_EMIT currentWidgetChanged();
}

void WidgetNavigator::raiseStartTest()
{
    ++m_signalStartTest;
    Q_EMIT signalStartTestChanged();
}

void WidgetNavigator::raiseRefreshPref()
{
    ++m_signalRefreshPref;
    Q_EMIT signalRefreshPrefChanged();
}

void WidgetNavigator::setCb(Callback cb)
{
    m_cb = std::move(cb);
    Q_EMIT cbChanged();
}

void WidgetNavigator::setCb(const QJSValue &cb)
{
    if (!cb.isCallable()) {
        clearCb();
        return;
    }
    // Guarded pointer: once the script engine is destroyed, the wrapper does nothing instead of
    // calling into it.
    QPointer<QJSEngine> engine = m_engine;
    setCb([cb, engine](const QVariant &page) mutable {
        if (engine)
            cb.call({engine->toScriptValue(page)});
    });
}

void WidgetNavigator::clearCb()
{
    setCb(Callback{});
}
