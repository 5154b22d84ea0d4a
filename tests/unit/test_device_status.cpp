// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Pair.h"
#include "devices/DeviceStatus.h"

#include "TestEnv.h"

#include <QHash>
#include <QSet>
#include <QtTest>
#include <unordered_set>


// Follows a numeric code from the service to its enum value, its text, its look in the status bar
// and whether it counts as connected, then checks the decode helpers that also report unknown
// codes. The Pair test at the end is independent of the rest.
class TestDeviceStatus : public QObject
{
    Q_OBJECT

private slots:
    // Every code of the scale's list, and the first codes past its end.
    void scaleCodes_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<StatusState>("look");
        QTest::addColumn<bool>("connected");
        QTest::newRow("0") << 0u << "scaleStatus.unint" << StatusState::Good << false;
        QTest::newRow("1") << 1u << "scaleStatus.idle" << StatusState::Good << true;
        // Look and connection are separate answers: a lost scale keeps the Good look although it
        // is not connected.
        QTest::newRow("2") << 2u << "scaleStatus.deviceLost" << StatusState::Good << false;
        QTest::newRow("3") << 3u << "scaleStatus.transmitting" << StatusState::Good << true;
        QTest::newRow("4") << 4u << "scaleStatus.unpaired" << StatusState::Error << false;
        QTest::newRow("5") << 5u << "scaleStatus.paired" << StatusState::Good << true;
    }
    void scaleCodes()
    {
        QFETCH(quint32, code);
        QFETCH(QString, text);
        QFETCH(StatusState, look);
        QFETCH(bool, connected);
        // The result is empty for a code outside the list, so QVERIFY has to come before the first
        // dereference; it leaves the test on failure.
        const std::optional<scaleStatus> status = scaleStatusFromCode(code);
        QVERIFY(status);
        // The enumerators' values are the codes themselves, so reordering the enum would change
        // what a received code means.
        QCOMPARE(int(*status), int(code));
        QCOMPARE(toString(*status), text);
        QCOMPARE(statusBarLook(*status), look);
        QCOMPARE(isConnected(*status), connected);
    }

    void biosensorCodes_data()
    {
        // The same number means different things for the two devices: 1 is idle for the scale and
        // pairing for the biosensor, so their converters cannot stand in for each other.
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<StatusState>("look");
        QTest::addColumn<bool>("connected");
        QTest::newRow("0") << 0u << "biosensorStatus.connected" << StatusState::Good << true;
        QTest::newRow("1") << 1u << "biosensorStatus.pairing" << StatusState::Empty << false;
        QTest::newRow("2") << 2u << "biosensorStatus.disconnecting" << StatusState::Empty << false;
        // Transmitting is a Warning here, while the scale's transmitting is Good.
        QTest::newRow("3") << 3u << "biosensorStatus.transmitting" << StatusState::Warning << true;
        QTest::newRow("4") << 4u << "biosensorStatus.idle" << StatusState::Empty << true;
        QTest::newRow("5") << 5u << "biosensorStatus.reconnecting" << StatusState::Empty << false;
        QTest::newRow("6") << 6u << "biosensorStatus.unpaired" << StatusState::Empty << false;
        QTest::newRow("7") << 7u << "biosensorStatus.paired" << StatusState::Empty << true;
        // A lost biosensor shows Error, unlike a lost scale.
        QTest::newRow("8") << 8u << "biosensorStatus.deviceLost" << StatusState::Error << false;
    }
    void biosensorCodes()
    {
        QFETCH(quint32, code);
        QFETCH(QString, text);
        QFETCH(StatusState, look);
        QFETCH(bool, connected);
        const std::optional<biosensorStatus> status = biosensorStatusFromCode(code);
        QVERIFY(status);
        QCOMPARE(int(*status), int(code));
        QCOMPARE(toString(*status), text);
        QCOMPARE(statusBarLook(*status), look);
        QCOMPARE(isConnected(*status), connected);
    }

    // A code past the end of its list names no state; the decode helpers say so in one line.
    void unknownCodes_data()
    {
        // The rows sit on both sides of each end: the scale's list stops at 5 and the biosensor's
        // at 8. The largest value would become -1 in a signed conversion and slip past a check of
        // the upper end alone.
        QTest::addColumn<quint32>("code");
        QTest::addColumn<bool>("scaleKnown");
        QTest::addColumn<bool>("biosensorKnown");
        QTest::newRow("5") << 5u << true << true;
        QTest::newRow("6") << 6u << false << true;
        QTest::newRow("8") << 8u << false << true;
        QTest::newRow("9") << 9u << false << false;
        QTest::newRow("max") << 0xFFFFFFFFu << false << false;
    }
    void unknownCodes()
    {
        QFETCH(quint32, code);
        QFETCH(bool, scaleKnown);
        QFETCH(bool, biosensorKnown);
        QCOMPARE(scaleStatusFromCode(code).has_value(), scaleKnown);
        QCOMPARE(biosensorStatusFromCode(code).has_value(), biosensorKnown);
        // The decode helpers must accept exactly the codes the plain converters accept.
        QCOMPARE(decodeScaleHealth(code).has_value(), scaleKnown);
        QCOMPARE(decodeBiosensorHealth(code).has_value(), biosensorKnown);
    }

    void unknownCodeLine()
    {
        QCOMPARE(unknownHealthCodeLine(DeviceType::Scale, 6), QStringLiteral("Ignored ScaleHealth code 6: not a scaleStatus"));
        // The code has to print as the unsigned number it arrived as, not as -1.
        QCOMPARE(unknownHealthCodeLine(DeviceType::Biosensor, 4294967295u),
                 QStringLiteral("Ignored BiosensorHealth code 4294967295: not a biosensorStatus"));
    }

    // The service repeats its health every few seconds: an unknown code that stays is said once
    // (the journal of a station that runs for months must not fill with it), and again only
    // after another code; each device for itself.
    void repeatedUnknownCodeIsSaidOnce()
    {
        // The decode helpers are free functions, so what they remember outlives a single test. The
        // first code sent here must differ from the last one an earlier test sent to the same
        // device; the last row of unknownCodes leaves the maximum value.
        StdoutCapture out;
        for (int i = 0; i < 5; ++i)
            decodeScaleHealth(6);
        decodeBiosensorHealth(77);
        decodeBiosensorHealth(77);
        // Still silent: the biosensor's 77 in between does not make the scale's 6 new again.
        decodeScaleHealth(6);
        // A different unknown code is reported at once, without a known one in between.
        decodeScaleHealth(9);
        // A known code prints nothing but ends the repetition, so the 9 that follows is reported a
        // second time.
        decodeScaleHealth(1);
        decodeScaleHealth(9);
        decodeBiosensorHealth(0);
        decodeBiosensorHealth(77);
        QCOMPARE(out.stop(), (QStringList{unknownHealthCodeLine(DeviceType::Scale, 6),
                                          unknownHealthCodeLine(DeviceType::Biosensor, 77),
                                          unknownHealthCodeLine(DeviceType::Scale, 9),
                                          unknownHealthCodeLine(DeviceType::Scale, 9),
                                          unknownHealthCodeLine(DeviceType::Biosensor, 77)}));
        // Leaves both devices on a known code, so an unknown code in a later test is reported
        // whatever its number.
        decodeScaleHealth(1);
        decodeBiosensorHealth(0);
    }

    void otherTextForms()
    {
        QCOMPARE(toString(DeviceType::Scale), QStringLiteral("DeviceType.Scale"));
        QCOMPARE(toString(DeviceType::Biosensor), QStringLiteral("DeviceType.Biosensor"));
        QCOMPARE(toString(weightDialogMode::Measuring), QStringLiteral("weightDialogMode.Measuring"));
        QCOMPARE(toString(weightDialogMode::InvalidContact), QStringLiteral("weightDialogMode.InvalidContact"));
        QCOMPARE(toString(weightDialogMode::Complete), QStringLiteral("weightDialogMode.Complete"));
    }

    // Equality and hash look at both values, absent ones included.
    void pairEqualityAndHash()
    {
        using Row = Pair<QString, int>;
        const Row a{QStringLiteral("Scale"), 3};
        const Row same{QStringLiteral("Scale"), 3};
        QCOMPARE(a, same);
        // Equal pairs must hash alike or a container would keep both. qHash serves QSet and
        // std::hash serves std::unordered_set, so each is checked.
        QCOMPARE(qHash(a), qHash(same));
        QCOMPARE(std::hash<Row>{}(a), std::hash<Row>{}(same));

        // The set checks below pick entries 0, 2 and 4 by position, so a new row belongs at the
        // end.
        const QList<Row> different{
            {QStringLiteral("Scale"), 4},
            {QStringLiteral("Watch"), 3},
            {QStringLiteral("Scale"), std::nullopt},
            {std::nullopt, 3},
            {std::nullopt, std::nullopt},
            // An absent value is not the same as an empty or zero one.
            {QString(), 3},
            {QStringLiteral("Scale"), 0},
        };
        for (const Row &other : different) {
            QVERIFY(!(a == other));
            // The pairs differ, so this demands different hashes. Hashing in general does not
            // promise that; a row added here or a changed hash function could collide and fail
            // without equality being wrong.
            QCOMPARE(a == other, qHash(a) == qHash(other)); // no collision among these
        }
        // Both first values are absent here, so only the difference between 0 and no value is left
        // to tell the pairs apart.
        QVERIFY(!(Row{std::nullopt, 0} == Row{std::nullopt, std::nullopt}));
        QCOMPARE(Row{} == Row{}, true);

        // Usable as a key of both hash containers.
        QSet<Row> set{a, same, different.at(0), different.at(4)};
        // Four values go in, but a and same are one key, which leaves three.
        QCOMPARE(set.size(), 3);
        std::unordered_set<Row> stdSet{a, same, different.at(2)};
        // a and same count once, and the pair without a number is the second. QCOMPARE wants both
        // sides of one type, hence the size_t.
        QCOMPARE(stdSet.size(), size_t(2));
    }
};

QTEST_GUILESS_MAIN(TestDeviceStatus)
#include "test_device_status.moc"
