// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The shell's colour scheme and font families. One instance, currentTheme; firing it makes
// the root re-apply the palette. The shell always uses the dark scheme.
class MyTheme : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CurrentTheme)
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY themeChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY themeChanged)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY themeChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY themeChanged)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY themeChanged)
    /// Secondary text on the survey screens.
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY themeChanged)
    Q_PROPERTY(QColor error READ error NOTIFY themeChanged)
    Q_PROPERTY(QColor onError READ onError NOTIFY themeChanged)
    Q_PROPERTY(QColor background READ background NOTIFY themeChanged)
    Q_PROPERTY(QColor onBackground READ onBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY themeChanged)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY themeChanged)
    /// Accent blue of dialogs, buttons and highlighted items (the scheme's on-secondary).
    Q_PROPERTY(QColor accent READ onSecondary NOTIFY themeChanged)
    Q_PROPERTY(QString clockFontFamily READ clockFontFamily CONSTANT)
    Q_PROPERTY(QString emojiFontFamily READ emojiFontFamily CONSTANT)
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)
public:
    struct Scheme {
        bool dark;
        QColor primary, onPrimary, secondary, onSecondary, tertiary, error, onError, background,
            onBackground, surface, onSurface;
    };
    static const Scheme &lightScheme();
    static const Scheme &darkScheme();

    static MyTheme &instance();
    static MyTheme *create(QQmlEngine *, QJSEngine *);

    bool dark() const { return scheme().dark; }
    QColor primary() const { return scheme().primary; }
    QColor onPrimary() const { return scheme().onPrimary; }
    QColor secondary() const { return scheme().secondary; }
    QColor onSecondary() const { return scheme().onSecondary; }
    QColor tertiary() const { return scheme().tertiary; }
    QColor error() const { return scheme().error; }
    QColor onError() const { return scheme().onError; }
    QColor background() const { return scheme().background; }
    QColor onBackground() const { return scheme().onBackground; }
    QColor surface() const { return scheme().surface; }
    QColor onSurface() const { return scheme().onSurface; }
    QString clockFontFamily() const { return QStringLiteral("Azeret Mono"); }
    QString emojiFontFamily() const { return QStringLiteral("Noto Color Emoji"); }
    QString iconFontFamily() const { return QStringLiteral("Material Icons"); }

    /// Announces a theme change to every listener.
    Q_INVOKABLE void fire() { Q_EMIT themeChanged(); }

Q_SIGNALS:
    void themeChanged();

private:
    explicit MyTheme(QObject *parent = nullptr);
    // The theme mode is dark, always, whatever the platform prefers.
    const Scheme &scheme() const { return darkScheme(); }
};

inline MyTheme &currentTheme() { return MyTheme::instance(); }
