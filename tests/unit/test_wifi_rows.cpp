// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/WifiListModel.h"
#include "settings/WifiState.h"

#include <QAbstractItemModelTester>
#include <QtTest>

// How an access point becomes a row of the Available list: its name and its lock; and how a
// list's rows follow a new list in place.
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

    // Each step brings the rows to a new list (letters are keys, a digit after a letter its
    // strength) through inserts, removals, moves and changes that the model tester checks; a
    // row that stays keeps its persistent index, and nothing resets the model.
    void followsNewListsInPlace_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("first fill, then empty") << QStringList{"abc", ""};
        QTest::newRow("strengths change, order stays") << QStringList{"a9b5c1", "a8b6c2"};
        QTest::newRow("one moves up") << QStringList{"abcde", "adbce"};
        QTest::newRow("one moves down") << QStringList{"abcde", "bcdae"};
        QTest::newRow("reversed") << QStringList{"abcdef", "fedcba"};
        QTest::newRow("added at both ends and inside") << QStringList{"bd", "abcde"};
        QTest::newRow("removed runs") << QStringList{"abcdefg", "adg"};
        QTest::newRow("all replaced") << QStringList{"abc", "xyz"};
        QTest::newRow("mixed, repeatedly") << QStringList{"abcdef", "xbfdqa", "fa", "afzbc"};
    }
    void followsNewListsInPlace()
    {
        QFETCH(QStringList, steps);
        const auto rowsOf = [](const QString &step) {
            QList<WifiListModel::Row> rows;
            for (const QChar c : step) {
                if (c.isDigit())
                    rows.last().strength = c.digitValue();
                else
                    rows.append({QString(c), QStringLiteral("Net ") + c, QString(c).toUtf8()});
            }
            return rows;
        };
        WifiListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        for (const QString &step : steps) {
            QList<QPersistentModelIndex> kept;
            QStringList keptKeys;
            for (int i = 0; i < model.count(); ++i) {
                kept.append(QPersistentModelIndex(model.index(i)));
                keptKeys.append(model.rows().at(i).key);
            }
            const QList<WifiListModel::Row> target = rowsOf(step);
            model.update(target);
            QCOMPARE(model.rows(), target);
            QCOMPARE(model.count(), target.size());
            for (int i = 0; i < kept.size(); ++i) {
                if (model.find(keptKeys.at(i))) {
                    QVERIFY(kept.at(i).isValid());
                    QCOMPARE(kept.at(i).data(WifiListModel::KeyRole).toString(), keptKeys.at(i));
                } else {
                    QVERIFY(!kept.at(i).isValid());
                }
            }
        }
        QCOMPARE(resets.size(), 0);
        QVERIFY(!model.update(rowsOf(steps.last())));
    }
};

QTEST_GUILESS_MAIN(TestWifiRows)
#include "test_wifi_rows.moc"
