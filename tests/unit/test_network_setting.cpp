// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/NetworkManagerSetting.h"

#include <QDBusArgument>
#include <QDebug>
#include <QUuid>
#include <QtTest>

using Entries = QList<std::pair<QString, QString>>; // key → D-Bus type of its value

namespace {

// Names the D-Bus type that matches what the variant holds. A type outside the two expected ones
// comes back under its Qt name, so a value stored as int yields "int" and the failed comparison
// shows what was there.
QString wireType(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QString:
        return QStringLiteral("s");
    case QMetaType::QByteArray:
        return QStringLiteral("ay");
    default:
        return QString::fromLatin1(value.typeName());
    }
}

// A GetSettings answer for a Wi-Fi profile, to be altered per case.
QVariantMap savedProfile(const QByteArray &ssid = QByteArrayLiteral("Home"))
{
    // The timestamp and seen-bssids entries are ones ser() does not write, so every case built on
    // this profile also shows that de() puts up with extra keys. There is no psk entry, because
    // NetworkManager leaves secrets out of a GetSettings answer.
    return {
        {QStringLiteral("connection"),
         QVariantMap{{QStringLiteral("id"), QStringLiteral("Home")},
                     {QStringLiteral("type"), QStringLiteral("802-11-wireless")},
                     {QStringLiteral("uuid"), QStringLiteral("8a5d1b54-3d5c-4bb6-9a6f-0d0b0b3c3a11")},
                     {QStringLiteral("timestamp"), quint64(1374828522)}}},
        {QStringLiteral("802-11-wireless"),
         QVariantMap{{QStringLiteral("ssid"), ssid},
                     {QStringLiteral("mode"), QStringLiteral("infrastructure")},
                     {QStringLiteral("seen-bssids"), QStringList{QStringLiteral("11:22:33:44:55:66")}}}},
        {QStringLiteral("802-11-wireless-security"),
         QVariantMap{{QStringLiteral("key-mgmt"), QStringLiteral("wpa-psk")},
                     {QStringLiteral("auth-alg"), QStringLiteral("open")}}},
        {QStringLiteral("ipv4"), QVariantMap{{QStringLiteral("method"), QStringLiteral("auto")}}},
        {QStringLiteral("ipv6"), QVariantMap{{QStringLiteral("method"), QStringLiteral("auto")}}},
    };
}

// Works on its own copy of the settings, so each row can start from a fresh profile. With no key
// the whole group goes; with a key only that entry goes and the group stays, even if that leaves
// it empty, as with the ipv4 method.
QVariantMap without(QVariantMap settings, const QString &group, const QString &key = {})
{
    if (key.isEmpty()) {
        settings.remove(group);
    } else {
        // toMap() returns a copy, so the shortened group has to be inserted again to take effect.
        QVariantMap g = settings.value(group).toMap();
        g.remove(key);
        settings.insert(group, g);
    }
    return settings;
}

} // namespace

// Covers both directions of NetworkManagerSetting: ser() turns a record into the nested dictionary
// sent over D-Bus, and de() turns such a dictionary back into a record or an error. The written
// side is checked for exact groups, order and value types, the read side for optional and required
// entries. Two rules run through both: SSID bytes are carried unchanged while the name is decoded
// text, and a key is written by ser() but neither read back nor printed.
class TestNetworkSetting : public QObject
{
    Q_OBJECT
private slots:
    void writesTheDictionary_data();
    void writesTheDictionary();
    void marshalsAsSettingsDictionary();
    void eachRecordHasItsOwnUuid();
    void nonAsciiNameRoundTrips();
    void reads_data();
    void reads();
    void refusesIncompleteOrInvalid_data();
    void refusesIncompleteOrInvalid();
    void keepsTheSsidBytes_data();
    void keepsTheSsidBytes();
    void debugFormHidesTheKey();
};

// The groups and entries columns run in parallel: entries[i] lists the keys of groups[i]. Order
// counts in both, since the test compares whole lists.
void TestNetworkSetting::writesTheDictionary_data()
{
    QTest::addColumn<bool>("secured");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QList<Entries>>("entries");

    const QStringList open{QStringLiteral("connection"), QStringLiteral("802-11-wireless"), QStringLiteral("ipv4"),
                           QStringLiteral("ipv6")};
    const QList<Entries> openEntries{
        {{"type", "s"}, {"uuid", "s"}, {"id", "s"}},
        {{"ssid", "ay"}, {"mode", "s"}},
        {{"method", "s"}},
        {{"method", "s"}},
    };
    QTest::newRow("open") << false << open << openEntries;
    // A secured profile has the same four groups as an open one, with the security group appended
    // last. Its entries must therefore also be appended last to keep the two lists aligned.
    QTest::newRow("secured") << true << (open + QStringList{QStringLiteral("802-11-wireless-security")})
                             << (openEntries + QList<Entries>{{{"key-mgmt", "s"}, {"auth-alg", "s"}, {"psk", "s"}}});
}

void TestNetworkSetting::writesTheDictionary()
{
    QFETCH(bool, secured);
    QFETCH(QStringList, groups);
    QFETCH(QList<Entries>, entries);

    // The two ways to make a record: the constructor takes a passphrase, while unprotected() takes
    // none and gives a dictionary without a security group.
    const NetworkManagerSetting setting = secured ? NetworkManagerSetting(QByteArrayLiteral("Home"), QStringLiteral("s3cret pw"))
                                                  : NetworkManagerSetting::unprotected(QByteArrayLiteral("Home"));
    const ConnectionSettings dict = setting.ser();
    QCOMPARE(dict.groups(), groups);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        QStringList keys, types;
        // Keys and types are gathered in the dictionary's own order, so a reordered key fails here
        // just as a missing one does.
        for (const QString &key : dict.keys(groups[i])) {
            keys << key;
            types << wireType(dict.value(groups[i], key));
        }
        QStringList expectedKeys, expectedTypes;
        for (const auto &[key, type] : entries[i]) {
            expectedKeys << key;
            expectedTypes << type;
        }
        QCOMPARE(keys, expectedKeys);
        QCOMPARE(types, expectedTypes);
    }
    // Counts the keys over all groups the dictionary reports. An open profile has 3 + 2 + 1 + 1 =
    // 7, and the security group adds 3 to make 10.
    qsizetype keyCount = 0;
    for (const QString &group : dict.groups())
        keyCount += dict.keys(group).size();
    QCOMPARE(keyCount, secured ? 10 : 7);

    QCOMPARE(dict.value("connection", "type").toString(), QStringLiteral("802-11-wireless"));
    QCOMPARE(dict.value("connection", "id").toString(), QStringLiteral("Home"));
    QCOMPARE(dict.value("802-11-wireless", "ssid").toByteArray(), QByteArrayLiteral("Home"));
    QCOMPARE(dict.value("802-11-wireless", "mode").toString(), QStringLiteral("infrastructure"));
    QCOMPARE(dict.value("ipv4", "method").toString(), QStringLiteral("auto"));
    QCOMPARE(dict.value("ipv6", "method").toString(), QStringLiteral("auto"));
    if (secured) {
        QCOMPARE(dict.value("802-11-wireless-security", "key-mgmt").toString(), QStringLiteral("wpa-psk"));
        QCOMPARE(dict.value("802-11-wireless-security", "auth-alg").toString(), QStringLiteral("open"));
        QCOMPARE(dict.value("802-11-wireless-security", "psk").toString(), QStringLiteral("s3cret pw"));
    }
}

void TestNetworkSetting::marshalsAsSettingsDictionary()
{
    ConnectionSettings::registerDBusType();
    QDBusArgument argument;
    argument << NetworkManagerSetting(QByteArrayLiteral("Home"), QStringLiteral("pw")).ser();
    // NetworkManager takes connection settings as a map from group name to a map from key to
    // variant, which D-Bus spells a{sa{sv}}. A dictionary marshalled in another shape would not
    // match the argument of its methods.
    QCOMPARE(argument.currentSignature(), QStringLiteral("a{sa{sv}}"));
}

// NetworkManager tells profiles apart by uuid, so two records made from the same name and
// passphrase must still differ.
void TestNetworkSetting::eachRecordHasItsOwnUuid()
{
    const QString a = NetworkManagerSetting(QByteArrayLiteral("Home"), QStringLiteral("pw")).connection.uuid;
    const QString b = NetworkManagerSetting(QByteArrayLiteral("Home"), QStringLiteral("pw")).connection.uuid;
    const QString c = NetworkManagerSetting::unprotected(QByteArrayLiteral("Home")).connection.uuid;
    QVERIFY(a != b && a != c && b != c);
    for (const QString &text : {a, b, c}) {
        // 36 characters are 32 hex digits and 4 hyphens. QUuid::toString() adds braces by default
        // and would give 38, so this also pins the form without them.
        QCOMPARE(text.size(), 36);
        QCOMPARE(text, text.toLower());
        const QUuid uuid(text);
        // Version 4 with the DCE variant marks a properly formed random uuid, which a string of 32
        // random hex digits would not reliably be.
        QCOMPARE(uuid.version(), QUuid::Random);
        QCOMPARE(uuid.variant(), QUuid::DCE);
    }
}

void TestNetworkSetting::nonAsciiNameRoundTrips()
{
    const QString name = QStringLiteral("Caf\u00e9 \u00e9tage");
    const ConnectionSettings dict = NetworkManagerSetting(name.toUtf8(), QStringLiteral("pw")).ser();
    // Each U+00E9 becomes the two bytes C3 A9 in UTF-8. The ssid entry holds those bytes, while
    // the id entry holds the text itself.
    QCOMPARE(dict.value("802-11-wireless", "ssid").toByteArray(), QByteArray("Caf\xc3\xa9 \xc3\xa9tage"));
    QCOMPARE(dict.value("connection", "id").toString(), name);

    // Feeds the written dictionary straight back to the reader, so both sides must agree on group
    // names, key names and value types.
    const auto read = NetworkManagerSetting::de(dict.toVariantMap());
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.value.wireless.ssid, name);
    QCOMPARE(read.value.connection.id, name);
    QVERIFY(read.value.security);
    QCOMPARE(read.value.security->psk, QStringLiteral("?")); // never the key that was written
}

// An invalid QVariant in the last two columns means that the entry is expected to be absent, which
// differs from present but empty. The "no key-mgmt" row keeps the security group, so the record
// still has a security part, only without that one value.
void TestNetworkSetting::reads_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<bool>("hasSecurity");
    QTest::addColumn<QVariant>("keyMgmt");
    QTest::addColumn<QVariant>("authAlg");

    QTest::newRow("secured") << savedProfile() << true << QVariant(QStringLiteral("wpa-psk"))
                             << QVariant(QStringLiteral("open"));
    QTest::newRow("no security group") << without(savedProfile(), "802-11-wireless-security") << false << QVariant()
                                       << QVariant();
    QTest::newRow("no key-mgmt") << without(savedProfile(), "802-11-wireless-security", "key-mgmt") << true
                                 << QVariant() << QVariant(QStringLiteral("open"));
    // Puts a psk into the answer to show that de() ignores it: the test expects "?" for this row
    // just as for the others.
    QVariantMap withPsk = savedProfile();
    QVariantMap security = withPsk.value("802-11-wireless-security").toMap();
    security.insert(QStringLiteral("psk"), QStringLiteral("leaked"));
    withPsk.insert(QStringLiteral("802-11-wireless-security"), security);
    QTest::newRow("psk in the answer") << withPsk << true << QVariant(QStringLiteral("wpa-psk"))
                                       << QVariant(QStringLiteral("open"));
}

void TestNetworkSetting::reads()
{
    QFETCH(QVariantMap, settings);
    QFETCH(bool, hasSecurity);
    QFETCH(QVariant, keyMgmt);
    QFETCH(QVariant, authAlg);

    const auto read = NetworkManagerSetting::de(settings);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.value.connection.id, QStringLiteral("Home"));
    QCOMPARE(read.value.connection.type, QStringLiteral("802-11-wireless"));
    QCOMPARE(read.value.connection.uuid, QStringLiteral("8a5d1b54-3d5c-4bb6-9a6f-0d0b0b3c3a11"));
    QCOMPARE(read.value.wireless.ssid, QStringLiteral("Home"));
    QCOMPARE(read.value.wireless.mode, QStringLiteral("infrastructure"));
    QCOMPARE(read.value.ipv4.method, QStringLiteral("auto"));
    QCOMPARE(read.value.ipv6.method, QStringLiteral("auto"));
    // Presence is compared before the content, because a failed QCOMPARE returns from the test and
    // so keeps the lines below from dereferencing an empty optional.
    QCOMPARE(read.value.security.has_value(), hasSecurity);
    if (hasSecurity) {
        QCOMPARE(read.value.security->keyMgmt.has_value(), keyMgmt.isValid());
        if (keyMgmt.isValid())
            QCOMPARE(*read.value.security->keyMgmt, keyMgmt.toString());
        QCOMPARE(read.value.security->authAlg.has_value(), authAlg.isValid());
        // "?" stands in for the key whenever there is a security group, whether or not the answer
        // contained one.
        QCOMPARE(read.value.security->psk, QStringLiteral("?"));
    }
}

// Each row differs in a single place from the profile that reads() accepts, so the refusal can
// only come from that place. Compare the security group, which may be missing without an error.
void TestNetworkSetting::refusesIncompleteOrInvalid_data()
{
    QTest::addColumn<QVariantMap>("settings");

    QTest::newRow("no ipv6") << without(savedProfile(), "ipv6");
    QTest::newRow("no ipv4 method") << without(savedProfile(), "ipv4", "method");
    QTest::newRow("no mode") << without(savedProfile(), "802-11-wireless", "mode");
    QTest::newRow("no ssid") << without(savedProfile(), "802-11-wireless", "ssid");
    QTest::newRow("no uuid") << without(savedProfile(), "connection", "uuid");
    QTest::newRow("no connection") << without(savedProfile(), "connection");
    // Same letters, but held as QString instead of QByteArray: the reader goes by the type of the
    // value and does not convert text to bytes.
    QVariantMap textSsid = savedProfile();
    QVariantMap wireless = textSsid.value("802-11-wireless").toMap();
    wireless.insert(QStringLiteral("ssid"), QStringLiteral("Home"));
    textSsid.insert(QStringLiteral("802-11-wireless"), wireless);
    QTest::newRow("ssid as text") << textSsid;
}

void TestNetworkSetting::refusesIncompleteOrInvalid()
{
    QFETCH(QVariantMap, settings);
    const auto read = NetworkManagerSetting::de(settings);
    QVERIFY(!read.ok);
    // A refusal must also give its reason, as callers have only this text to report.
    QVERIFY(!read.error.isEmpty());
}

// An SSID is bytes: a profile whose SSID is not UTF-8 (another tool's, or one joined from an
// access point that sends Latin-1) is read with its bytes kept and shown with U+FFFD; a profile
// made from an access point's bytes carries exactly those bytes.
void TestNetworkSetting::keepsTheSsidBytes_data()
{
    QTest::addColumn<QByteArray>("ssid");
    QTest::addColumn<QString>("name");
    // Byte FC is "ü" in Latin-1 but cannot occur in UTF-8, so it alone is replaced. In these
    // literals a hex escape runs on as long as hex digits follow; the "r" ends it here, whereas a
    // letter from a to f would be swallowed.
    QTest::newRow("Latin-1") << QByteArray("B\xfcro-Gast") << QStringLiteral("B\ufffdro-Gast");
    // C3 announces a two-byte character, but the name ends there, which gives one U+FFFD.
    QTest::newRow("truncated sequence") << QByteArray("Caf\xc3") << QStringLiteral("Caf\ufffd");
    // C0 AF is a two-byte spelling of "/" that UTF-8 forbids. Each byte is replaced separately,
    // hence two U+FFFD and no slash.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\ufffd\ufffd");
    QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9") << QStringLiteral("Caf\u00e9");
    // Markup passes through unescaped, so code that displays the name has to treat it as plain
    // text.
    QTest::newRow("markup") << QByteArray("<b>Cafe</b>") << QStringLiteral("<b>Cafe</b>");
}

void TestNetworkSetting::keepsTheSsidBytes()
{
    QFETCH(QByteArray, ssid);
    QFETCH(QString, name);
    const auto read = NetworkManagerSetting::de(savedProfile(ssid));
    QVERIFY(read.ok);
    // Decoding loses information, since different invalid bytes all turn into U+FFFD. The original
    // bytes are therefore kept beside the name, and only they can identify the network.
    QCOMPARE(read.value.wireless.ssidBytes, ssid);
    QCOMPARE(read.value.wireless.ssid, name);

    // Both ways of making a record must write the given bytes as the ssid and the decoded name as
    // the id. The id is a D-Bus string, which has to be valid UTF-8, so the raw bytes could not go
    // there.
    for (const NetworkManagerSetting &made :
         {NetworkManagerSetting(ssid, QStringLiteral("password1")), NetworkManagerSetting::unprotected(ssid)}) {
        const ConnectionSettings dict = made.ser();
        QCOMPARE(dict.value("802-11-wireless", "ssid").toByteArray(), ssid);
        QCOMPARE(dict.value("connection", "id").toString(), name);
    }
}

void TestNetworkSetting::debugFormHidesTheKey()
{
    const NetworkManagerSetting setting(QByteArrayLiteral("Home"), QStringLiteral("hunter2-secret"));
    QString text;
    // Prints the record and its dictionary, since each has its own debug output and both hold the
    // key.
    QDebug(&text) << setting << setting.ser();
    // Guards the next check: empty output would also lack the key.
    QVERIFY(text.contains(QStringLiteral("Home")));
    QVERIFY(!text.contains(QStringLiteral("hunter2-secret")));
}

QTEST_GUILESS_MAIN(TestNetworkSetting)
#include "test_network_setting.moc"
