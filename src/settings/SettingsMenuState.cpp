// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsMenuState.h"

#include "core/WidgetNavigator.h"

#include <QVariantMap>
#include <iterator>

namespace {

// Keeps the settings menu in one table: entries() turns it into icon and label maps, and select()
// acts on the chosen index. A row with a page is pushed as a route through WidgetNavigator, a row
// without one raises the test start. The index is the only link between the two, so both must use
// the table's order.
struct Entry {
    const char *icon;
    const char *label;
    const char *page; // null: starts the test activation
};

constexpr Entry kEntries[] = {
    {"\ue334", "Biosensor", "biosensor"},
    {"\uf039", "Scale", "scale"},
    {"\ue63e", "Wifi", "wifi"},
    {"\ue8ac", "Power", "power"},
    {"\ue88f", "About", "about"},
    {"\ue423", "Activate Protocol", nullptr},
};
constexpr int kCount = int(std::size(kEntries));

} // namespace

SettingsMenuState::SettingsMenuState(QObject *parent)
    : QObject(parent)
{
}

QVariantList SettingsMenuState::entries()
{
    QVariantList out;
    for (const Entry &entry : kEntries) {
        out << QVariantMap{{QStringLiteral("icon"), QString::fromUtf8(entry.icon)},
                           {QStringLiteral("label"), QString::fromUtf8(entry.label)}};
    }
    return out;
}

QVariant SettingsMenuState::targetOf(int index)
{
    // The range test has to come first, as it guards the table access after it.
    if (index < 0 || index >= kCount || !kEntries[index].page)
        return {};
    // The heading is the entry's label.
    return QVariantMap{{QStringLiteral("page"), QString::fromUtf8(kEntries[index].page)},
                       {QStringLiteral("heading"), QString::fromUtf8(kEntries[index].label)}};
}

void SettingsMenuState::select(int index)
{
    // targetOf() returns the same invalid value for an index out of range and for a row without a
    // page. Without this check -1 or 6 would start the test, just as index 5 does.
    if (index < 0 || index >= kCount)
        return;
    const QVariant target = targetOf(index);
    if (target.isValid())
        WidgetNavigator::instance().pushRoute(target);
    else
        WidgetNavigator::instance().raiseStartTest();
}
