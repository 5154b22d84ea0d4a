// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"
#include "app/MyTheme.h"
#include "core/Instants.h"
#include "core/Preferences.h"
#include "devices/StatusState.h"
#include "home/HomeScreenState.h"
#include "home/ProtocolMonitoring.h"

#include <QMetaProperty>
#include <QtTest>

namespace {

// The theme colour a view finds under a role name; invalid when the theme has no such role.
QColor themeColour(const QString &role)
{
    // Looks the role up by name at run time. A missing role gives an invalid QColor, whose rgba()
    // is opaque black; no row in these tables expects that value, so a misspelt role fails the
    // comparison.
    const QMetaObject &meta = MyTheme::staticMetaObject;
    const int index = meta.indexOfProperty(role.toLatin1().constData());
    if (index < 0)
        return {};
    return meta.property(index).read(&MyTheme::instance()).value<QColor>();
}

} // namespace

// What the home screen and the status indicators draw, decided without a window.
class TestViewLooks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Positions count from 1, as menu() subtracts 1 to index the lists. Colours are QRgb values in
    // the order alpha, red, green, blue, so a leading FF means opaque.
    void menu_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QRgb>("litColour");
        QTest::addColumn<QByteArray>("dueKey"); // the preference that lights it; empty: never lit
        const QRgb green = 0xFF33C600;
        QTest::newRow("1") << 1 << "Survey" << "\ue8af" << green << QByteArray("survey_at");
        QTest::newRow("2") << 2 << "Weigh In" << "\uf039" << green << QByteArray("measure_weight_at");
        QTest::newRow("3") << 3 << "FollowUp" << "\ue92d" << QRgb(0xFF02BFD4) << QByteArray("crucial_symptoms_at");
        QTest::newRow("4") << 4 << "Sync Issue" << "\ue2c1" << green << QByteArray();
        QTest::newRow("5") << 5 << "Approach Device" << "\ue334" << green << QByteArray();
        // The five remaining tiles are alike: a single space for a title, one shared icon and no
        // preference to light them.
        for (int position = 6; position <= 10; ++position)
            QTest::addRow("%d", position) << position << " " << "\ue836" << green << QByteArray();
    }
    // Each tile shows its title, icon and colour, and is on exactly when its task is due.
    void menu()
    {
        QFETCH(int, position);
        QFETCH(QString, title);
        QFETCH(QString, icon);
        QFETCH(QRgb, litColour);
        QFETCH(QByteArray, dueKey);

        const QVariantList tiles = HomeScreenState::tiles();
        QCOMPARE(tiles.size(), 10);
        const QVariantMap tile = tiles.at(position - 1).toMap();
        QCOMPARE(tile.value("title").toString(), title);
        QCOMPARE(tile.value("icon").toString(), icon);
        QCOMPARE(themeColour(tile.value("litColorRole").toString()).rgba(), litColour);

        // Every task due: only the tiles with a task are on.
        ScopedDataHome home;
        // Made before any preference is written, so the tile has to start off; the values stored
        // below reach it through loadPref().
        HomeScreenState state;
        QCOMPARE(state.tilesOn().value(position - 1).toBool(), false);
        // Gives the row's own key an instant five seconds in the past and writes 0, meaning not
        // due, to the others. For "Weigh In" that makes measure_weight_at due, so index 1 must be
        // on and the other nine off. A row without a key writes 0 three times and expects no tile
        // on.
        for (const char *key : {"survey_at", "measure_weight_at", "crucial_symptoms_at"})
            Preferences::instance().write(key, dueKey == key ? instantAfterSeconds(-5) : 0);
        // Attached after the writes and before the load, so it records what loading brings about.
        QSignalSpy changes(&state, &HomeScreenState::tilesChanged);
        state.loadPref();
        settlePreferences(state);
        const QVariantList on = state.tilesOn();
        QCOMPARE(on.size(), 10);
        for (int i = 0; i < on.size(); ++i)
            QCOMPARE(on.at(i).toBool(), !dueKey.isEmpty() && i == position - 1);
        // The change signal must come when a tile lights and stay silent when none does: rows 1 to
        // 3 need at least one signal, rows 4 to 10 none.
        QCOMPARE(changes.isEmpty(), dueKey.isEmpty());
    }

    // The active row is the one whose label and status colours differ, white beside green; in the
    // other two rows both share one colour.
    void protocolLooks_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QRgb>("labelColour");
        QTest::addColumn<QRgb>("statusColour");
        QTest::addColumn<bool>("pulses");
        QTest::newRow("active") << true << false << "Active" << QRgb(0xFFFFFFFF) << QRgb(0xFF6CD402) << false;
        QTest::newRow("pending") << false << true << "Tap to start" << QRgb(0xFFF5B100) << QRgb(0xFFF5B100) << true;
        QTest::newRow("inactive") << false << false << "Inactive" << QRgb(0xFF626262) << QRgb(0xFF626262) << false;
    }
    void protocolLooks()
    {
        QFETCH(bool, running);
        QFETCH(bool, pending);
        QFETCH(QString, status);
        QFETCH(QRgb, labelColour);
        QFETCH(QRgb, statusColour);
        QFETCH(bool, pulses);
        // The two flags are folded into one look first, and the text, both colour roles and the
        // pulse are then derived from that look alone.
        const ProtocolRules::Look look = ProtocolRules::lookOf(running, pending);
        QCOMPARE(ProtocolRules::statusText(look), status);
        QCOMPARE(themeColour(ProtocolRules::labelColorRole(look)).rgba(), labelColour);
        // The rules return role names, not colours, so the theme lookup also proves that the theme
        // has a property of that name.
        QCOMPARE(themeColour(ProtocolRules::statusColorRole(look)).rgba(), statusColour);
        QCOMPARE(look == ProtocolRules::Look::Pending, pulses);
    }

    // The state's faces of the looks follow the stored period.
    void protocolLooksFollowThePeriod()
    {
        ScopedDataHome home;
        // The same object is taken through all three looks in turn, so the order of the steps
        // matters: inactive at first, pending once the postponed protocol is loaded, active once
        // it is started.
        HomeScreenState state;
        QCOMPARE(state.protocolStatusText(), QStringLiteral("Inactive"));
        QVERIFY(!state.protocolStatusPulses());
        SetProtocolLater();
        state.loadProtocolPref();
        settlePreferences(state);
        QCOMPARE(state.protocolStatusText(), QStringLiteral("Tap to start"));
        // Compares role names here; protocolLooks() checks which colours the roles stand for.
        QCOMPARE(state.protocolStatusColorRole(), QStringLiteral("protocolPending"));
        QVERIFY(state.protocolStatusPulses());
        // No explicit load follows, unlike after SetProtocolLater(): the state has to take up the
        // start by itself once preferences have settled.
        state.startProtocolFromOffer();
        settlePreferences(state);
        QCOMPARE(state.protocolStatusText(), QStringLiteral("Active"));
        QCOMPARE(state.protocolLabelColorRole(), QStringLiteral("onBackground"));
        QVERIFY(!state.protocolStatusPulses());
    }

    // The enum values go in as int because the test passes them to statusColor() unchanged,
    // without casting back.
    void statusColours_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("Good") << int(StatusState::Good) << QRgb(0xFF33C600);
        QTest::newRow("Warning") << int(StatusState::Warning) << QRgb(0xFFF5B100);
        QTest::newRow("Error") << int(StatusState::Error) << QRgb(0xFFE40000);
        QTest::newRow("Empty") << int(StatusState::Empty) << QRgb(0xFF474747);
    }
    void statusColours()
    {
        QFETCH(int, state);
        QFETCH(QRgb, colour);
        QCOMPARE(MyTheme::instance().statusColor(state).rgba(), colour);
    }
};

QTEST_GUILESS_MAIN(TestViewLooks)
#include "test_view_looks.moc"
