// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/ComTavikConnectivityManager.h"

#include "bus/SystemBus.h"
#include "core/Diagnostics.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>

#include <utility>

namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kInvalidSignature = QStringLiteral("org.freedesktop.DBus.Error.InvalidSignature");

QString errorText(const QString &name, const QString &message)
{
    return name + QStringLiteral(": ") + message;
}

// A readable form of a received value for error texts; long values are cut.
QString describe(const QVariant &value);

QString describe(const QDBusArgument &arg)
{
    QStringList parts;
    switch (arg.currentType()) {
    case QDBusArgument::BasicType:
        return describe(arg.asVariant());
    case QDBusArgument::VariantType: {
        QDBusVariant inner;
        arg >> inner;
        return QStringLiteral("<%1>").arg(describe(inner.variant()));
    }
    case QDBusArgument::ArrayType:
        arg.beginArray();
        while (!arg.atEnd())
            parts << describe(arg);
        arg.endArray();
        return QStringLiteral("[%1]").arg(parts.join(QStringLiteral(", ")));
    case QDBusArgument::StructureType:
        arg.beginStructure();
        while (!arg.atEnd())
            parts << describe(arg);
        arg.endStructure();
        return QStringLiteral("(%1)").arg(parts.join(QStringLiteral(", ")));
    case QDBusArgument::MapType:
        arg.beginMap();
        while (!arg.atEnd()) {
            arg.beginMapEntry();
            const QString key = describe(arg);
            parts << key + QStringLiteral(": ") + describe(arg);
            arg.endMapEntry();
        }
        arg.endMap();
        return QStringLiteral("{%1}").arg(parts.join(QStringLiteral(", ")));
    default:
        return QStringLiteral("?");
    }
}

QString describe(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return describe(value.value<QDBusArgument>());
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return QStringLiteral("<%1>").arg(describe(value.value<QDBusVariant>().variant()));
    if (value.metaType() == QMetaType::fromType<QString>())
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (value.metaType() == QMetaType::fromType<QDBusSignature>())
        return value.value<QDBusSignature>().signature();
    if (value.metaType() != QMetaType::fromType<QByteArray>() && value.canConvert<QVariantList>()) {
        QStringList parts; // arrays QtDBus demarshals itself, such as "as"
        const QVariantList items = value.value<QVariantList>();
        for (const QVariant &item : items)
            parts << describe(item);
        return QStringLiteral("[%1]").arg(parts.join(QStringLiteral(", ")));
    }
    if (value.canConvert<QString>())
        return value.toString();
    return QStringLiteral("?");
}

QString signatureOf(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return value.value<QDBusArgument>().currentSignature();
    const char *signature = QDBusMetaType::typeToSignature(value.metaType());
    return signature ? QString::fromLatin1(signature) : QString();
}

QString cut(const QString &text)
{
    constexpr int kMax = 200;
    return text.size() <= kMax ? text : text.left(kMax) + QStringLiteral("…");
}

} // namespace

// ---------------------------------------------------------------------------------------------

ServiceOwner::ServiceOwner(QDBusConnection bus, const QString &service, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_service(service)
{
}

void ServiceOwner::start()
{
    if (m_started || !m_bus.isConnected())
        return;
    m_started = true;
    // The watcher's rule goes out before the lookup, so no change of owner falls between them:
    // a change reported before the lookup's answer is older than that answer.
    auto *watcher = new QDBusServiceWatcher(m_service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) { setOwner(newOwner); });
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("GetNameOwner"));
    call << m_service;
    auto *lookup = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(lookup, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // An error (most often NameHasNoOwner) means nobody owns the name now.
        setOwner(reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString());
    });
}

void ServiceOwner::setOwner(const QString &owner)
{
    if (m_known && owner == m_owner)
        return;
    m_known = true;
    m_owner = owner;
    Q_EMIT ownerChanged();
}

// ---------------------------------------------------------------------------------------------

SignalSourceBase::SignalSourceBase(QDBusConnection bus, ServiceOwner *owner, const QString &service,
                                   const QString &path, const QString &interface, const QString &member,
                                   const QString &signature)
    : m_bus(std::move(bus))
    , m_owner(owner)
    , m_service(service)
    , m_path(path)
    , m_interface(interface)
    , m_member(member)
    , m_signature(signature)
    , m_receiver(std::make_unique<ConnectivitySignalReceiver>([this](const QDBusMessage &m) { receive(m); }))
{
    QObject::connect(m_owner, &ServiceOwner::ownerChanged, m_receiver.get(), [this] { releaseWaiting(); });
}

void SignalSourceBase::receive(const QDBusMessage &message)
{
    if (!m_owner->isKnown()) {
        if (m_waiting.size() >= kMaxWaiting)
            m_waiting.removeFirst();
        m_waiting.append(message);
        return;
    }
    if (!m_owner->owner().isEmpty() && message.service() == m_owner->owner())
        dispatch(message);
}

void SignalSourceBase::releaseWaiting()
{
    // In arrival order; a handler may add new listeners but messages arrive only from the loop.
    const QList<QDBusMessage> waiting = std::exchange(m_waiting, {});
    for (const QDBusMessage &message : waiting)
        receive(message);
}

SignalSourceBase::~SignalSourceBase()
{
    // Only sources of a client that is itself destroyed get here (tests); the process-wide
    // client keeps its subscriptions to the end.
    if (m_subscribed)
        m_bus.disconnect(QString(), m_path, m_interface, m_member, m_receiver.get(), SLOT(receive(QDBusMessage)));
}

bool SignalSourceBase::subscribe(QString *error)
{
    if (m_subscribed)
        return true;
    // No signature given: every body reaches receive(), which reports a mismatch as an error
    // event instead of dropping it silently. No sender either: receive() checks it against the
    // owner, which is looked up asynchronously.
    m_owner->start();
    m_subscribed = m_bus.connect(QString(), m_path, m_interface, m_member, m_receiver.get(),
                                 SLOT(receive(QDBusMessage)));
    if (!m_subscribed && error) {
        const QDBusError busError = m_bus.lastError();
        *error = busError.isValid()
            ? errorText(busError.name(), busError.message())
            : errorText(QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
                        QStringLiteral("Not connected to the bus; cannot subscribe to %1").arg(m_member));
    }
    return m_subscribed;
}

QString SignalSourceBase::signatureError(const QDBusMessage &message) const
{
    return errorText(kInvalidSignature,
                     QStringLiteral("Signal %1.%2 has body signature \"%3\", expected \"%4\"")
                         .arg(m_interface, m_member, message.signature(), m_signature));
}

// ---------------------------------------------------------------------------------------------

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

void ComTavikConnectivityManager::send(const QDBusMessage &message, QObject *ctx,
                                       std::function<void(const QDBusMessage &)> done)
{
    if (!ctx)
        ctx = this;
    if (!m_bus.isConnected()) {
        // QtDBus would never finish a call on a dead connection.
        const QDBusError busError = m_bus.lastError();
        const QDBusMessage failure = message.createErrorReply(
            busError.isValid() ? busError.name() : QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
            busError.isValid() ? busError.message() : QStringLiteral("Not connected to the bus"));
        QTimer::singleShot(0, ctx, [done = std::move(done), failure] { done(failure); });
        return;
    }
    // The watcher belongs to ctx, so a reply arriving after ctx has gone is dropped.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), ctx);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, ctx,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         done(watcher->reply());
                     });
}

void ComTavikConnectivityManager::callBoolMethod(const QString &member, const QVariantList &args, QObject *ctx,
                                                 std::function<void(const Reply<bool> &)> done)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(QLatin1String(kService), m_path, QLatin1String(kInterface), member);
    message.setArguments(args);
    send(message, ctx, [member, done = std::move(done)](const QDBusMessage &reply) {
        Reply<bool> result;
        if (reply.type() == QDBusMessage::ErrorMessage) {
            result.error = errorText(reply.errorName(), reply.errorMessage());
        } else if (reply.signature() != QLatin1String("b")) {
            result.error = errorText(kInvalidSignature,
                                     QStringLiteral("Reply to %1 has signature \"%2\", expected \"b\"")
                                         .arg(member, reply.signature()));
        } else {
            result.ok = true;
            result.value = reply.arguments().constFirst().toBool();
        }
        done(result);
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

void ComTavikConnectivityManager::getProperty(const QString &name, const QString &innerSignature, QObject *ctx,
                                              std::function<void(const QVariant &, const QString &)> done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(kService), m_path, kPropertiesInterface,
                                                          QStringLiteral("Get"));
    message.setArguments({QString::fromLatin1(kInterface), name});
    send(message, ctx, [name, innerSignature, done = std::move(done)](const QDBusMessage &reply) {
        if (reply.type() == QDBusMessage::ErrorMessage) {
            done({}, errorText(reply.errorName(), reply.errorMessage()));
            return;
        }
        if (reply.signature() != QLatin1String("v")) {
            done({}, errorText(kInvalidSignature,
                               QStringLiteral("Reply to Get of %1.%2 has signature \"%3\", expected \"v\"")
                                   .arg(QLatin1String(kInterface), name, reply.signature())));
            return;
        }
        const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
        const QString received = signatureOf(value);
        if (received != innerSignature) {
            done({}, errorText(kInvalidSignature,
                               QStringLiteral("Property %1 has signature \"%2\", expected \"%3\"; value received: %4")
                                   .arg(QLatin1String(kInterface) + QLatin1Char('.') + name, received,
                                        innerSignature, cut(describe(value)))));
            return;
        }
        done(value, {});
    });
}

void ComTavikConnectivityManager::getVersion(QObject *ctx, std::function<void(const Reply<QString> &)> done)
{
    getProperty(QStringLiteral("Version"), QStringLiteral("s"), ctx,
                [done = std::move(done)](const QVariant &value, const QString &error) {
                    Reply<QString> result;
                    result.ok = error.isEmpty();
                    result.error = error;
                    if (result.ok)
                        result.value = value.toString();
                    done(result);
                });
}

void ComTavikConnectivityManager::getBiosensor(QObject *ctx,
                                               std::function<void(const Reply<QList<BiosensorInfo>> &)> done)
{
    getProperty(QStringLiteral("Biosensor"), QStringLiteral("a(snsn)"), ctx,
                [done = std::move(done)](const QVariant &value, const QString &error) {
                    Reply<QList<BiosensorInfo>> result;
                    result.ok = error.isEmpty();
                    result.error = error;
                    if (result.ok) {
                        const QDBusArgument arg = value.value<QDBusArgument>();
                        arg.beginArray();
                        while (!arg.atEnd()) {
                            BiosensorInfo info;
                            arg.beginStructure();
                            arg >> info.first >> info.second >> info.third >> info.fourth;
                            arg.endStructure();
                            result.value.append(info);
                        }
                        arg.endArray();
                    }
                    done(result);
                });
}

ComTavikConnectivityManager &tavikConnManager()
{
    // Never destroyed: its bus subscriptions last as long as the process.
    static auto *manager =
        new ComTavikConnectivityManager(dbusClient(), QStringLiteral("/com/Tavik/Connectivity/Manager"));
    return *manager;
}
