#include "settings/WifiState.h"

#include <QtTest>

// How an access point becomes a row of the Available list: its name and its lock.
class TestWifiRows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void names_data()
    {
        QTest::addColumn<QByteArray>("ssid");
        QTest::addColumn<QString>("name");
        QTest::newRow("ascii") << QByteArray("Home") << QStringLiteral("Home");
        QTest::newRow("utf-8") << QByteArray("Caf\xc3\xa9") << QStringLiteral("Caf\u00e9");
        QTest::newRow("empty is hidden") << QByteArray() << QStringLiteral("hidden");
        QTest::newRow("invalid bytes") << QByteArray("A\xff" "B") << QStringLiteral("A\ufffdB");
        QTest::newRow("cut sequence") << QByteArray("Caf\xc3") << QStringLiteral("Caf\ufffd");
    }
    void names()
    {
        QFETCH(QByteArray, ssid);
        QFETCH(QString, name);
        QCOMPARE(WifiState::networkName(ssid), name);
    }

    void locks_data()
    {
        QTest::addColumn<quint32>("wpa");
        QTest::addColumn<quint32>("rsn");
        QTest::addColumn<bool>("secured");
        QTest::newRow("open (or WEP: only the privacy flag)") << 0u << 0u << false;
        QTest::newRow("WPA2 personal") << 0u << 0x188u << true;
        QTest::newRow("WPA1 personal") << 0x144u << 0u << true;
        QTest::newRow("lowest bit") << 0x1u << 0u << true;
        QTest::newRow("highest bit") << 0u << 0x1000u << true;
        QTest::newRow("beyond the range") << 0x2000u << 0x4000u << false;
    }
    void locks()
    {
        QFETCH(quint32, wpa);
        QFETCH(quint32, rsn);
        QFETCH(bool, secured);
        QCOMPARE(WifiState::isSecured(wpa, rsn), secured);
    }
};

QTEST_GUILESS_MAIN(TestWifiRows)
#include "test_wifi_rows.moc"
