// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJSValue>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;

// Lets a settings entry replace the page shown in the settings panel without knowing the
// panel, and carries the two app-wide signals that make the home screen re-read its schedule.
class WidgetNavigator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The page most recently handed to pushRoute.
    Q_PROPERTY(QVariant currentWidget READ currentWidget NOTIFY currentWidgetChanged)
    /// Every page that was current when a newer one was pushed, oldest first.
    Q_PROPERTY(QVariantList backstack READ backstack NOTIFY currentWidgetChanged)
    /// Raised (incremented) to start the test activation of the home screen's schedule.
    Q_PROPERTY(int signalStartTest READ signalStartTest NOTIFY signalStartTestChanged)
    /// Raised (incremented) after the protocol monitoring preference has been changed.
    Q_PROPERTY(int signalRefreshPref READ signalRefreshPref NOTIFY signalRefreshPrefChanged)
    /// Whether a settings page switcher has registered its show-this-page callback.
    Q_PROPERTY(bool hasCb READ hasCb NOTIFY cbChanged)
public:
    using Callback = std::function<void(const QVariant &)>;

    static WidgetNavigator &instance();
    static WidgetNavigator *create(QQmlEngine *, QJSEngine *);

    QVariant currentWidget() const { return m_currentWidget; }
    QVariantList backstack() const { return m_backstack; }
    int signalStartTest() const { return m_signalStartTest; }
    int signalRefreshPref() const { return m_signalRefreshPref; }
    bool hasCb() const { return bool(m_cb); }

    Q_INVOKABLE void pushRoute(const QVariant &page);
    Q_INVOKABLE void raiseStartTest();
    Q_INVOKABLE void raiseRefreshPref();

    // The settings page switcher registers itself here while it lives.
    void setCb(Callback cb);
    Q_INVOKABLE void setCb(const QJSValue &cb);
    Q_INVOKABLE void clearCb();

Q_SIGNALS:
    void currentWidgetChanged();
    void signalStartTestChanged();
    void signalRefreshPrefChanged();
    void cbChanged();

private:
    explicit WidgetNavigator(QObject *parent = nullptr);

    QVariant m_currentWidget;
    QVariantList m_backstack;
    Callback m_cb;
    QJSEngine *m_engine = nullptr;
    int m_signalStartTest = 0;
    int m_signalRefreshPref = 0;
};
