// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MyTheme.h"

#include "devices/StatusState.h"

#include <QCoreApplication>
#include <QQmlEngine>

// Supplies the two colour tables, the one theme object shared by C++ and QML, and the mapping from
// status numbers to indicator colours. instance() builds the object on first use and create()
// hands that same object to the QML engine, so fire() on it reaches listeners on both sides.
MyTheme::MyTheme(QObject *parent)
    : QObject(parent)
{
}

const MyTheme::Scheme &MyTheme::lightScheme()
{
    // Values follow the member order of Scheme, so reordering either one silently swaps colours.
    // Each is 0xAARRGGBB.
    static const Scheme s{false,
                          QColor::fromRgba(0xFFE6E6E6), QColor::fromRgba(0xFFD4D4D4),
                          QColor::fromRgba(0xFFE6E6E6), QColor::fromRgba(0xFFE6E6E6),
                          QColor::fromRgba(0xFFE6E6E6), // tertiary not set: resolves to secondary
                          QColor::fromRgba(0xFFE9E9E9), QColor::fromRgba(0xFFE9E9E9),
                          QColor::fromRgba(0xFFE9E9E9), QColor::fromRgba(0xFF2F2F2F),
                          QColor::fromRgba(0xFFE6E6E6), QColor::fromRgba(0xFFE6E6E6)};
    return s;
}

const MyTheme::Scheme &MyTheme::darkScheme()
{
    static const Scheme s{true,
                          QColor::fromRgba(0xFF3F3F3F), QColor::fromRgba(0xFF474747),
                          QColor::fromRgba(0xFF474747), QColor::fromRgba(0xFF0EA8E2),
                          QColor::fromRgba(0xFF999999),
                          QColor::fromRgba(0xFF2F2F2F), QColor::fromRgba(0xFF2F2F2F),
                          QColor::fromRgba(0xFF2F2F2F), QColor::fromRgba(0xFFFFFFFF),
                          QColor::fromRgba(0xFF3F3F3F), QColor::fromRgba(0xFF3F3F3F)};
    return s;
}

MyTheme &MyTheme::instance()
{
    // Parented to the application, which deletes it; call this only while the application object
    // exists.
    static MyTheme *theme = new MyTheme(QCoreApplication::instance());
    return *theme;
}

MyTheme *MyTheme::create(QQmlEngine *, QJSEngine *)
{
    MyTheme *theme = &instance();
    // Without this the engine could take ownership and delete an object that C++ still uses.
    QQmlEngine::setObjectOwnership(theme, QQmlEngine::CppOwnership);
    return theme;
}

QColor MyTheme::statusColor(int state) const
{
    // A number that matches no case leaves the switch and gets the Empty colour.
    switch (StatusState(state)) {
    case StatusState::Good:
        return statusGood();
    case StatusState::Warning:
        return statusWarning();
    case StatusState::Error:
        return statusError();
    case StatusState::Empty:
        break;
    }
    return statusEmpty();
}
