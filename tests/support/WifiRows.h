// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/WifiListModel.h"
#include "settings/WifiState.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The Wi-Fi lists as the page's list views read them: through the models' roles.

// Available rows in view order: [{name, strength, secured}].
inline QVariantList availableNetworks(WifiState *page)
{
    QVariantList rows;
    WifiListModel *model = page->availableModel();
    for (int i = 0; i < model->rowCount(); ++i) {
        const QModelIndex index = model->index(i, 0);
        rows.append(QVariantMap{{QStringLiteral("name"), model->data(index, WifiListModel::NameRole)},
                                {QStringLiteral("strength"), model->data(index, WifiListModel::StrengthRole)},
                                {QStringLiteral("secured"), model->data(index, WifiListModel::SecuredRole)}});
    }
    return rows;
}

// Names of the Saved rows in view order.
inline QStringList savedNetworks(WifiState *page)
{
    QStringList names;
    WifiListModel *model = page->savedModel();
    for (int i = 0; i < model->rowCount(); ++i)
        names.append(model->data(model->index(i, 0), WifiListModel::NameRole).toString());
    return names;
}
