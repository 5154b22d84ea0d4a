// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/ComTavikConnectivityManager.h"

#include "bus/BusCall.h"
#include "bus/DBusValues.h"
#include "bus/SystemBus.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>

#include <utility>

namespace {

// Wraps the connectivity manager's bus interface in typed asynchronous calls. The pairing methods
// go through callBoolMethod() and the property reads through getProperty(); both build a message
// and leave sending and the first signature check to busCall(). Each layer passes an error text on
// unchanged or converts the value for its caller. tavikConnManager() supplies the one shared
// instance.
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kInvalidSignature = QStringLiteral("org.freedesktop.DBus.Error.InvalidSignature");

// QtDBus delivers compound values, such as an array of structures, as a QDBusArgument that still
// has to be read, so the signature comes from the argument itself. Plain values are looked up by
// their meta type. A type QtDBus does not know gives an empty text, which matches neither "s" nor
// "a(snsn)".
QString signatureOf(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return value.value<QDBusArgument>().currentSignature();
    const char *signature = QDBusMetaType::typeToSignature(value.metaType());
    return signature ? QString::fromLatin1(signature) : QString();
}

// Long values are cut in error texts.
QString cut(const QString &text)
{
    // Counted in UTF-16 units: a text of 200 stays whole, one of 201 keeps its first 200 and gains
    // the ellipsis.
    constexpr int kMax = 200;
    return text.size() <= kMax ? text : text.left(kMax) + QStringLiteral("…");
}

} // namespace

// C++ initialises members in the order the class declares them, not the order of this list. The
// last five take the address of m_owner, so keep it declared ahead of them.
ComTavikConnectivityManager::ComTavikConnectivityManager(QDBusConnection bus, const QString &path, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_path(path)
    , m_owner(bus, QLatin1String(kService))
    , m_availableBiosensors(bus, &m_owner, QLatin1String(kService), path, QLatin1String(kInterface))
    , m_availableScales(bus, &m_owner, QLatin1String(kService), path, QLatin1String(kInterface))
    , m_biosensorHealth(bus, &m_owner, QLatin1String(kService), path, QLatin1String(kInterface))
    , m_scaleData(bus, &m_owner, QLatin1String(kService), path, QLatin1String(kInterface))
    , m_scaleHealth(bus, &m_owner, QLatin1String(kService), path, QLatin1String(kInterface))
{
}

ComTavikConnectivityManager::~ComTavikConnectivityManager() = default;

// A null ctx falls back to this object, since busCall() requires a context; the callback is then
// dropped if the manager is destroyed. Callers have two things to check: ok tells whether a valid
// reply came, and the value inside is the service's own answer, which can be false.
void ComTavikConnectivityManager::callBoolMethod(const QString &member, const QVariantList &args, QObject *ctx,
                                                 std::function<void(const Reply<bool> &)> done)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(QLatin1String(kService), m_path, QLatin1String(kInterface), member);
    message.setArguments(args);
    busCall(m_bus, message, QStringLiteral("b"), ctx ? ctx : this,
            [done = std::move(done)](const Reply<QDBusMessage> &reply) {
                // busCall() has already matched the signature to "b", so a good reply holds
                // exactly one argument, a boolean.
                done(reply.ok ? Reply<bool>::success(reply.value.arguments().constFirst().toBool())
                              : Reply<bool>::failure(reply.error));
            });
}

void ComTavikConnectivityManager::callPairScale(const QString &deviceId, QObject *ctx,
                                                std::function<void(const Reply<bool> &)> done)
{
    callBoolMethod(QStringLiteral("PairScale"), {deviceId}, ctx, std::move(done));
}

void ComTavikConnectivityManager::callUnpairScale(QObject *ctx, std::function<void(const Reply<bool> &)> done)
{
    callBoolMethod(QStringLiteral("UnpairScale"), {}, ctx, std::move(done));
}

void ComTavikConnectivityManager::callPairBiosensor(const QString &deviceId, QObject *ctx,
                                                    std::function<void(const Reply<bool> &)> done)
{
    callBoolMethod(QStringLiteral("PairBiosensor"), {deviceId}, ctx, std::move(done));
}

void ComTavikConnectivityManager::callUnpairBiosensor(QObject *ctx, std::function<void(const Reply<bool> &)> done)
{
    callBoolMethod(QStringLiteral("UnpairBiosensor"), {}, ctx, std::move(done));
}

// A property arrives wrapped in a variant, so two signatures are checked: busCall() tests the
// reply for "v", then the callback tests the content against innerSignature. For Version these are
// "v" and "s". A null ctx falls back to this object.
void ComTavikConnectivityManager::getProperty(const QString &name, const QString &innerSignature, QObject *ctx,
                                              std::function<void(const Reply<QVariant> &)> done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(kService), m_path, kPropertiesInterface,
                                                          QStringLiteral("Get"));
    message.setArguments({QString::fromLatin1(kInterface), name});
    // The default text would name only the method, Get; this one names the property that was being
    // read.
    const auto mismatch = [name](const QString &, const QString &received, const QString &expected) {
        return busErrorText(kInvalidSignature,
                            QStringLiteral("Reply to Get of %1.%2 has signature \"%3\", expected \"%4\"")
                                .arg(QLatin1String(kInterface), name, received, expected));
    };
    busCall(
        m_bus, message, QStringLiteral("v"), ctx ? ctx : this,
        [name, innerSignature, done = std::move(done)](const Reply<QDBusMessage> &reply) {
            if (!reply.ok)
                return done(Reply<QVariant>::failure(reply.error));
            const QVariant value = reply.value.arguments().constFirst().value<QDBusVariant>().variant();
            const QString received = signatureOf(value);
            // The comparison is exact. If Biosensor came as "a(ssss)", it would fail here with the
            // received value in the text, before getBiosensor() tried to read its fields as the
            // wrong types.
            if (received != innerSignature) {
                return done(Reply<QVariant>::failure(busErrorText(
                    kInvalidSignature,
                    QStringLiteral("Property %1 has signature \"%2\", expected \"%3\"; value received: %4")
                        .arg(QLatin1String(kInterface) + QLatin1Char('.') + name, received, innerSignature,
                             cut(describeDBusValue(value))))));
            }
            done(Reply<QVariant>::success(value));
        },
        mismatch);
}

void ComTavikConnectivityManager::getVersion(QObject *ctx, std::function<void(const Reply<QString> &)> done)
{
    getProperty(QStringLiteral("Version"), QStringLiteral("s"), ctx,
                [done = std::move(done)](const Reply<QVariant> &reply) {
                    done(reply.ok ? Reply<QString>::success(reply.value.toString())
                                  : Reply<QString>::failure(reply.error));
                });
}

// An empty array is a success with an empty list, so callers can tell an answer without biosensors
// from a failed read.
void ComTavikConnectivityManager::getBiosensor(QObject *ctx,
                                               std::function<void(const Reply<QList<BiosensorInfo>> &)> done)
{
    getProperty(QStringLiteral("Biosensor"), QStringLiteral("a(snsn)"), ctx,
                [done = std::move(done)](const Reply<QVariant> &reply) {
                    if (!reply.ok)
                        return done(Reply<QList<BiosensorInfo>>::failure(reply.error));
                    QList<BiosensorInfo> biosensors;
                    // Has to be const: on a non-const QDBusArgument, beginStructure() and
                    // endStructure() resolve to the overloads that write.
                    const QDBusArgument arg = reply.value.value<QDBusArgument>();
                    arg.beginArray();
                    while (!arg.atEnd()) {
                        BiosensorInfo info;
                        arg.beginStructure();
                        // The reads follow "(snsn)" in order: string, 16-bit integer, string,
                        // 16-bit integer. A change to the signature requested above needs the same
                        // change here.
                        arg >> info.first >> info.second >> info.third >> info.fourth;
                        arg.endStructure();
                        biosensors.append(info);
                    }
                    arg.endArray();
                    done(Reply<QList<BiosensorInfo>>::success(biosensors));
                });
}

// The instance is built at the first call and belongs to the thread that makes it. Calls without a
// ctx get their callbacks there, so that thread needs a running event loop.
ComTavikConnectivityManager &tavikConnManager()
{
    // Never destroyed: its bus subscriptions last as long as the process.
    static auto *manager =
        new ComTavikConnectivityManager(dbusClient(), QStringLiteral("/com/Tavik/Connectivity/Manager"));
    return *manager;
}
