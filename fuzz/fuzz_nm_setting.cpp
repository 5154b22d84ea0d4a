// SPDX-License-Identifier: GPL-3.0-or-later
// NetworkManagerSetting::de on arbitrary settings dictionaries: it never crashes, fails only
// with a reason, and what it accepts survives ser() and a second de() unchanged.
//
// Input: a small program building group → key → value, names and value types drawn from what
// GetSettings answers and from anything else.
#include "FuzzSupport.h"

#include "network/NetworkManagerSetting.h"

#include <QByteArray>
#include <QVariantList>
#include <QVariantMap>

namespace {

const char *const kGroups[] = {"connection", "802-11-wireless", "802-11-wireless-security", "ipv4", "ipv6", "proxy", ""};
const char *const kKeys[] = {"id", "type", "uuid", "ssid", "mode", "key-mgmt", "auth-alg", "psk", "method",
                             "addresses", "timestamp", ""};

QString text(fuzz::Reader &in)
{
    return QString::fromUtf8(QByteArray::fromStdString(in.take(in.byte() % 64)));
}

QVariant value(fuzz::Reader &in, int depth)
{
    switch (in.byte() % (depth < 2 ? 11 : 9)) {
    case 0: return text(in);
    case 1: return QByteArray::fromStdString(in.take(in.byte() % 40)); // ssid bytes, any
    case 2: return int(in.byte()) - 128;
    case 3: return uint(in.byte()) << 24;
    case 4: return bool(in.byte() & 1);
    case 5: return double(in.byte()) / 3.0;
    case 6: return QStringList{text(in), text(in)};
    case 7: return QVariant();
    case 8: return qulonglong(in.byte()) << 40;
    case 9: {
        QVariantList list;
        for (int n = in.byte() % 4; n > 0; --n)
            list << value(in, depth + 1);
        return list;
    }
    default: {
        QVariantMap map;
        for (int n = in.byte() % 4; n > 0; --n)
            map.insert(text(in), value(in, depth + 1));
        return map;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::app();
    fuzz::Reader in(data, size);
    QVariantMap settings;
    for (int g = in.byte() % 7; g > 0 && !in.empty(); --g) {
        const uint8_t pick = in.byte();
        const QString group = pick < 200 ? QLatin1String(kGroups[pick % std::size(kGroups)]) : text(in);
        if (in.byte() % 8 == 0) {
            settings.insert(group, value(in, 0)); // a group that is not a dictionary
            continue;
        }
        QVariantMap entries;
        for (int k = in.byte() % 6; k > 0 && !in.empty(); --k) {
            const uint8_t key = in.byte();
            entries.insert(key < 220 ? QLatin1String(kKeys[key % std::size(kKeys)]) : text(in), value(in, 0));
        }
        settings.insert(group, entries);
    }

    const auto first = NetworkManagerSetting::de(settings);
    if (!first.ok) {
        if (first.error.isEmpty())
            abort();
        return 0;
    }
    const ConnectionSettings written = first.value.ser();
    const auto second = NetworkManagerSetting::de(written.toVariantMap());
    if (!second.ok || !(second.value.ser() == written))
        abort();
    return 0;
}
