// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The transient message bar at the bottom of the screen, as seen by callers: show() asks
// for a message; the root's MessageBarHost draws it (the root makes it at the first message if
// it has not yet). A newer message replaces the one shown. Without a host the request is
// dropped.
class TransientMessages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr int defaultDurationMs = 4000;

    static TransientMessages &instance();
    static TransientMessages *create(QQmlEngine *, QJSEngine *);

    /// Shows text in the bar for durationMs (at least 1 ms).
    Q_INVOKABLE void show(const QString &text, int durationMs = defaultDurationMs);

Q_SIGNALS:
    void messageRequested(const QString &text, int durationMs);

private:
    explicit TransientMessages(QObject *parent = nullptr);
};
