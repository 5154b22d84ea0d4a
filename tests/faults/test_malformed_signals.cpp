// SPDX-License-Identifier: GPL-3.0-or-later
#include "Candidate.h"
// Malformed and lookalike connectivity signals while the home screen listens: 1,000 random
// bodies on each of the five members become error events on that member's source only, nothing
// crashes, and the next good signal is handled; a connection that does not own the service
// name is not heard at all.
#include "BusFixture.h"
#include "TestEnv.h"
#include "UiHarness.h"

#include "bus/ComTavikConnectivityManager.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QRandomGenerator>
#include <QtTest>

#include <array>

namespace {

const char kService[] = "com.Tavik.Connectivity.Manager";
const char kPath[] = "/com/Tavik/Connectivity/Manager";

struct Member {
    const char *name;
    const char *signature;
};
const std::array<Member, 5> kMembers{{{"AvailableBiosensors", "a(ss)"},
                                      {"AvailableScales", "a(ss)"},
                                      {"BiosensorHealth", "u"},
                                      {"ScaleData", "(duqbb)"},
                                      {"ScaleHealth", "u"}}};

// Random D-Bus values with the signature they make; structures of scalars, nested
// structures, variants and arrays, so that near misses such as (duqb) come up often.
class BodyGenerator
{
public:
    explicit BodyGenerator(quint32 seed) : m_rng(seed) {}

    QDBusMessage message(const char *member, QString *signature)
    {
        QDBusMessage msg = QDBusMessage::createSignal(QLatin1String(kPath), QLatin1String(kService), QLatin1String(member));
        signature->clear();
        const int args = int(m_rng.bounded(4)); // 0 to 3 arguments
        for (int i = 0; i < args; ++i) {
            if (m_rng.bounded(3) == 0) {
                QDBusArgument arg;
                arg.beginStructure();
                *signature += QLatin1Char('(') + structMembers(arg, 0) + QLatin1Char(')');
                arg.endStructure();
                msg << QVariant::fromValue(arg);
            } else {
                QString sig;
                msg << topLevel(&sig);
                *signature += sig;
            }
        }
        return msg;
    }

private:
    QString text()
    {
        QString s;
        const int n = int(m_rng.bounded(12));
        for (int i = 0; i < n; ++i)
            s += QChar(char16_t(m_rng.bounded(2) ? 0x20 + m_rng.bounded(0x5f) : 0xa0 + m_rng.bounded(0xd000)));
        return s;
    }

    QVariant topLevel(QString *sig)
    {
        switch (m_rng.bounded(14)) {
        case 0: *sig = QStringLiteral("y"); return QVariant::fromValue(uchar(m_rng.generate()));
        case 1: *sig = QStringLiteral("b"); return QVariant(bool(m_rng.bounded(2)));
        case 2: *sig = QStringLiteral("n"); return QVariant::fromValue(short(m_rng.generate()));
        case 3: *sig = QStringLiteral("q"); return QVariant::fromValue(ushort(m_rng.generate()));
        case 4: *sig = QStringLiteral("i"); return QVariant(int(m_rng.generate()));
        case 5: *sig = QStringLiteral("u"); return QVariant(uint(m_rng.generate()));
        case 6: *sig = QStringLiteral("x"); return QVariant(qlonglong(m_rng.generate64()));
        case 7: *sig = QStringLiteral("t"); return QVariant(qulonglong(m_rng.generate64()));
        case 8: *sig = QStringLiteral("d"); return QVariant(m_rng.generateDouble() * 1e6 - 5e5);
        case 9: *sig = QStringLiteral("s"); return QVariant(text());
        case 10: *sig = QStringLiteral("o"); return QVariant::fromValue(QDBusObjectPath(QStringLiteral("/com/Tavik")));
        case 11: *sig = QStringLiteral("as"); return QVariant(QStringList{text(), text()});
        case 12: *sig = QStringLiteral("ay"); return QVariant(text().toUtf8());
        default: {
            QString inner;
            QVariant v = topLevel(&inner);
            if (v.userType() == qMetaTypeId<QDBusVariant>())
                v = QVariant(0);
            *sig = QStringLiteral("v");
            return QVariant::fromValue(QDBusVariant(v));
        }
        }
    }

    // One to six members: mostly the scalars a real ScaleData carries.
    QString structMembers(QDBusArgument &arg, int depth)
    {
        QString sig;
        const int n = 1 + int(m_rng.bounded(6));
        for (int i = 0; i < n; ++i) {
            switch (m_rng.bounded(depth < 2 ? 9 : 8)) {
            case 0: arg << m_rng.generateDouble() * 200; sig += QLatin1Char('d'); break;
            case 1: arg << uint(m_rng.bounded(3)); sig += QLatin1Char('u'); break;
            case 2: arg << ushort(m_rng.bounded(2) ? 0xFFFD : 0); sig += QLatin1Char('q'); break;
            case 3: arg << bool(m_rng.bounded(2)); sig += QLatin1Char('b'); break;
            case 4: arg << text(); sig += QLatin1Char('s'); break;
            case 5: arg << short(m_rng.generate()); sig += QLatin1Char('n'); break;
            case 6: arg << int(m_rng.generate()); sig += QLatin1Char('i'); break;
            case 7: arg << QStringList{text()}; sig += QStringLiteral("as"); break;
            default:
                arg.beginStructure();
                sig += QLatin1Char('(') + structMembers(arg, depth + 1) + QLatin1Char(')');
                arg.endStructure();
            }
        }
        return sig;
    }

    QRandomGenerator m_rng;
};


// Records and error events per member, as a listener of the five sources sees them.
struct Tally {
    std::array<int, 5> records{};
    std::array<int, 5> errors{};
};

} // namespace


class TestMalformedSignals : public QObject
{
    Q_OBJECT

    BusFixture m_bus;
    QDBusConnection m_owner{QString()};
    QDBusConnection m_lookalike{QString()};
    ScopedDataHome *m_home = nullptr;
    UiHarness *m_ui = nullptr;
    Tally m_tally;

    template <typename Source>
    void count(Source &source, int index)
    {
        source.listen(this, [this, index](const auto &) { ++m_tally.records[index]; },
                      [this, index](const QString &) { ++m_tally.errors[index]; });
    }

    // A correct body for each member.
    static QDBusMessage goodSignal(int index)
    {
        const Member &m = kMembers[size_t(index)];
        QDBusMessage msg = QDBusMessage::createSignal(QLatin1String(kPath), QLatin1String(kService), QLatin1String(m.name));
        switch (index) {
        case 0:
        case 1:
            msg << QVariant::fromValue(QList<Candidate>{{QStringLiteral("Qell Scale QS-2"), QStringLiteral("C4:7F:51:0A:12:3B")}});
            break;
        case 3: {
            QDBusArgument arg;
            arg.beginStructure();
            arg << 71.5 << 1u << ushort(0) << true << false;
            arg.endStructure();
            msg << QVariant::fromValue(arg);
            break;
        }
        default:
            msg << 1u;
        }
        return msg;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qDBusRegisterMetaType<Candidate>();
        qDBusRegisterMetaType<QList<Candidate>>();
        QVERIFY(m_bus.start());
        m_owner = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("test-service-owner"));
        QVERIFY(m_owner.registerService(QLatin1String(kService)));
        m_lookalike = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("test-lookalike"));
        QVERIFY(m_lookalike.isConnected());
        m_home = new ScopedDataHome;
        m_ui = new UiHarness;
        QVERIFY(m_ui->loadRoot());
        ComTavikConnectivityManager &client = tavikConnManager();
        count(client.availableBiosensors(), 0);
        count(client.availableScales(), 1);
        count(client.biosensorHealth(), 2);
        count(client.scaleData(), 3);
        count(client.scaleHealth(), 4);
        // The scale transmits: the status bar opens the weighing dialog, whose source then
        // meets the malformed ScaleData too.
        QDBusMessage transmitting = QDBusMessage::createSignal(QLatin1String(kPath), QLatin1String(kService), QStringLiteral("ScaleHealth"));
        transmitting << 3u;
        QVERIFY(m_owner.send(transmitting));
        QTRY_COMPARE(m_tally.records[4], 1);
        // The dialog's items exist only once the status bar has made it.
        QTRY_VERIFY(m_ui->find(QStringLiteral("weighWhoops")));
    }

    void cleanupTestCase()
    {
        delete m_ui;
        delete m_home;
    }

    void thousandMalformedPerMember_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < 5; ++i)
            QTest::newRow(kMembers[size_t(i)].name) << i;
    }
    void thousandMalformedPerMember()
    {
        QFETCH(int, index);
        const Member &m = kMembers[size_t(index)];
        BodyGenerator gen(0x7a51c0u + quint32(index));
        const Tally before = m_tally;
        for (int sent = 0; sent < 1000;) {
            QString sig;
            QDBusMessage msg = gen.message(m.name, &sig);
            if (sig == QLatin1String(m.signature))
                continue; // by chance the right shape: not malformed
            QVERIFY2(m_owner.send(msg), qPrintable(sig));
            ++sent;
            if (sent % 100 == 0) // let the shell keep up, as it would with a real sender
                QTRY_COMPARE(m_tally.errors[size_t(index)], before.errors[size_t(index)] + sent);
        }
        QCOMPARE(m_tally.errors[size_t(index)], before.errors[size_t(index)] + 1000);
        for (int other = 0; other < 5; ++other) {
            QCOMPARE(m_tally.records[size_t(other)], before.records[size_t(other)]);
            if (other != index)
                QCOMPARE(m_tally.errors[size_t(other)], before.errors[size_t(other)]);
        }
        // The next good signal is a record again.
        QVERIFY(m_owner.send(goodSignal(index)));
        QTRY_COMPARE(m_tally.records[size_t(index)], before.records[size_t(index)] + 1);
        QVERIFY(m_ui->find(QStringLiteral("timeText")));
    }

    // The same signals from a connection that does not own the name: not one reaches a listener.
    void lookalikeSenderIgnored()
    {
        const Tally before = m_tally;
        for (int i = 0; i < 5; ++i) {
            for (int n = 0; n < 20; ++n)
                QVERIFY(m_lookalike.send(goodSignal(i)));
        }
        // A round trip on the lookalike's connection: the bus has routed all of the above
        // before the owner's signals below.
        QVERIFY(m_lookalike.interface()->isServiceRegistered(QLatin1String(kService)).value());
        for (int i = 0; i < 5; ++i)
            QVERIFY(m_owner.send(goodSignal(i)));
        for (int i = 0; i < 5; ++i)
            QTRY_COMPARE(m_tally.records[size_t(i)], before.records[size_t(i)] + 1);
        QCOMPARE(m_tally.errors, before.errors);
    }
};

QTEST_MAIN(TestMalformedSignals)
#include "test_malformed_signals.moc"
