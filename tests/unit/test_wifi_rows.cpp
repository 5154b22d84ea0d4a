// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/NetworkManagerSetting.h"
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
    // Raw bytes go in and displayable text comes out, since an SSID need not be valid UTF-8. Bytes
    // that cannot be decoded become U+FFFD and the readable rest of the name stays.
    void names_data()
    {
        QTest::addColumn<QByteArray>("ssid");
        QTest::addColumn<QString>("name");
        QTest::newRow("ascii") << QByteArray("Home") << QStringLiteral("Home");
        QTest::newRow("utf-8") << QByteArray("Caf\xc3\xa9") << QStringLiteral("Caf\u00e9");
        QTest::newRow("empty is hidden") << QByteArray() << QStringLiteral("hidden");
        // The literal is split because a hex escape takes as many hex digits as follow: "\xffB"
        // would be read as one escape, with B as its last digit.
        QTest::newRow("invalid bytes") << QByteArray("A\xff" "B") << QStringLiteral("A\ufffdB");
        // The byte c3 opens a two-byte sequence whose second byte is missing. The full pair two
        // rows up, in "utf-8", gives one letter; the lone half gives one replacement character.
        QTest::newRow("cut sequence") << QByteArray("Caf\xc3") << QStringLiteral("Caf\ufffd");
    }
    void names()
    {
        QFETCH(QByteArray, ssid);
        QFETCH(QString, name);
        QCOMPARE(networkName(ssid), name);
    }

    // A flag in either word is enough for a lock. The last three rows fix the limits: bit 0 (0x1)
    // and bit 12 (0x1000) count, while bits 13 and 14 (0x2000 and 0x4000) do not, even when both
    // words are non-zero.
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
        // Reads as rows a, b and c with strengths 9, 5 and 1, then the same rows with 8, 6 and 2:
        // no row moves, only values change.
        QTest::newRow("strengths change, order stays") << QStringList{"a9b5c1", "a8b6c2"};
        // d goes from index 3 to index 1 and pushes b and c down. The next row is the opposite
        // case, with a going from index 0 to index 3.
        QTest::newRow("one moves up") << QStringList{"abcde", "adbce"};
        QTest::newRow("one moves down") << QStringList{"abcde", "bcdae"};
        QTest::newRow("reversed") << QStringList{"abcdef", "fedcba"};
        QTest::newRow("added at both ends and inside") << QStringList{"bd", "abcde"};
        QTest::newRow("removed runs") << QStringList{"abcdefg", "adg"};
        QTest::newRow("all replaced") << QStringList{"abc", "xyz"};
        // Combines the cases. In the first change c and e go, x and q arrive, f passes d, and a
        // drops to the end. Later "fa" becomes "afzbc", where b and c return as new rows after
        // having been removed.
        QTest::newRow("mixed, repeatedly") << QStringList{"abcdef", "xbfdqa", "fa", "afzbc"};
    }
    void followsNewListsInPlace()
    {
        QFETCH(QStringList, steps);
        // Builds one row per letter, with key "a" and name "Net a" for the letter a. A digit adds
        // no row but sets the strength of the row before it, so a step must not begin with a
        // digit; "b5" is a single row of strength 5.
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
        // Listens to the model's signals throughout and reports a broken insert, remove or move as
        // a failure of the running test, so it must exist before the first update.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        for (const QString &step : steps) {
            // Taken afresh before each update, with the keys copied alongside, because after the
            // update an index can no longer tell which row it used to stand for.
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
                // A key still in the list must keep a valid index that followed its row: going
                // from "abcde" to "adbce", the index taken at row 3 must still give d, now at row
                // 1. A row that was removed must leave its index invalid. Removing a row and
                // inserting it again would show the right list but fail here.
                if (model.find(keptKeys.at(i))) {
                    QVERIFY(kept.at(i).isValid());
                    QCOMPARE(kept.at(i).data(WifiListModel::KeyRole).toString(), keptKeys.at(i));
                } else {
                    QVERIFY(!kept.at(i).isValid());
                }
            }
        }
        QCOMPARE(resets.size(), 0);
        // update() returns whether it changed anything, so giving it the list it already holds
        // must return false.
        QVERIFY(!model.update(rowsOf(steps.last())));
    }

    // A row changed in place names the roles that changed: a scan that only moves strengths
    // touches no role a row shows, so the list's delegates and the screen stay as they are.
    void changedRowsNameTheirRoles_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QList<int>>("roles");
        QTest::newRow("strength") << "strength" << QList<int>{WifiListModel::StrengthRole};
        // The name is also the row's display text, so a change has to announce both roles.
        // Joinable likewise brings the tappable role with it, because whether a row takes taps
        // depends on it.
        QTest::newRow("name") << "name" << QList<int>{Qt::DisplayRole, WifiListModel::NameRole};
        QTest::newRow("lock") << "secured" << QList<int>{WifiListModel::SecuredRole};
        QTest::newRow("joinable") << "joinable" << QList<int>{WifiListModel::JoinableRole, WifiListModel::TappableRole};
    }
    void changedRowsNameTheirRoles()
    {
        QFETCH(QString, field);
        QFETCH(QList<int>, roles);
        WifiListModel model;
        // Each field starts with a value that the branches below can change: strength 60 becomes
        // 58, both flags turn from true to false and the name gets a suffix. The key stays the
        // same, so the model sees a changed row and not a new one.
        const WifiListModel::Row row{QStringLiteral("/ap/1"), QStringLiteral("Home"), "Home", 60, true, true};
        model.update({row});
        WifiListModel::Row changed = row;
        if (field == QLatin1String("strength"))
            changed.strength = 58;
        else if (field == QLatin1String("name"))
            changed.name = QStringLiteral("Home 2");
        else if (field == QLatin1String("secured"))
            changed.secured = false;
        else
            changed.joinable = false;
        // Attached after the first fill, so the count below covers the second update alone.
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.update({changed}));
        QCOMPARE(changes.size(), 1);
        // The third argument of dataChanged is the list of roles. Lists compare element by
        // element, so the model must also name the roles in the order the table gives.
        QCOMPARE(changes.at(0).at(2).value<QList<int>>(), roles);
        QCOMPARE(model.rows(), QList<WifiListModel::Row>{changed});
    }

    // Which rows take taps and which show their loader while a network is joined or forgotten,
    // and whether "Disconnect" takes taps. The steps are the page's own taps and answers (none
    // of them reaches NetworkManager here): "join KEY", "cancel", "forget KEY", "close",
    // "confirm". Flags are per row in view order, as the list views read them.
    void rowsFollowTheMarkers_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<bool>>("availableBusy");
        QTest::addColumn<QList<bool>>("availableTappable");
        QTest::addColumn<QList<bool>>("savedBusy");
        QTest::addColumn<QList<bool>>("savedTappable");
        QTest::addColumn<bool>("canDisconnect");
        using B = QList<bool>;
        // Available: "home" (secured, not saved), "hidden" (no SSID). Saved: "p" Home, "q" Cafe.
        QTest::newRow("idle: all but the hidden row") << QStringList{} << B{false, false} << B{true, false}
                                                      << B{false, false} << B{true, true} << true;
        // The expected flags equal those of the idle row, since a tap on a row that cannot be
        // joined must leave no marker behind.
        QTest::newRow("hidden row tapped: nothing starts") << QStringList{"join hidden"} << B{false, false} << B{true, false}
                                                           << B{false, false} << B{true, true} << true;
        // A join marks its own row busy and stops taps on the whole Available list, while the
        // Saved rows still take them. "Disconnect" is blocked as well until the join ends.
        QTest::newRow("joining (password asked)") << QStringList{"join home"} << B{true, false} << B{false, false}
                                                  << B{false, false} << B{true, true} << false;
        QTest::newRow("join cancelled") << QStringList{"join home", "cancel"} << B{false, false} << B{true, false}
                                        << B{false, false} << B{true, true} << true;
        // The mirror image of joining: q shows its loader and both Saved rows stop taking taps,
        // while the Available list stays as it was when idle.
        QTest::newRow("forgetting (dialog open)") << QStringList{"forget q"} << B{false, false} << B{true, false}
                                                  << B{false, true} << B{false, false} << false;
        QTest::newRow("forget dialog closed") << QStringList{"forget q", "close"} << B{false, false} << B{true, false}
                                              << B{false, false} << B{true, true} << true;
        // Confirming takes q out of the Saved list at once, so the expected lists hold a single
        // flag, for p. Closing the dialog instead, one row up, keeps both rows.
        QTest::newRow("forget confirmed") << QStringList{"forget q", "confirm"} << B{false, false} << B{true, false}
                                          << B{false} << B{true} << true;
    }
    void rowsFollowTheMarkers()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<bool>, availableBusy);
        QFETCH(QList<bool>, availableTappable);
        QFETCH(QList<bool>, savedBusy);
        QFETCH(QList<bool>, savedTappable);
        QFETCH(bool, canDisconnect);
        WifiState page;
        // Both testers are attached while the lists are still empty, so the fills below and the
        // changes made by the steps are checked as well.
        QAbstractItemModelTester availableTester(page.availableModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester savedTester(page.savedModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The last two flags of a row say whether it is secured and whether it can be joined; the
        // hidden row has neither and an empty SSID. The Saved rows below leave out strength and
        // flags and take the defaults of Row.
        page.availableModel()->update({{QStringLiteral("home"), QStringLiteral("Home"), "Home", 80, true, true},
                                       {QStringLiteral("hidden"), QStringLiteral("hidden"), {}, 60, false, false}});
        // Saved "p" has the same name as Available "home" but another key. The steps address rows
        // by key, so joining "home" must leave "p" unmarked.
        page.savedModel()->update({{QStringLiteral("p"), QStringLiteral("Home"), "Home"},
                                   {QStringLiteral("q"), QStringLiteral("Cafe"), "Cafe"}});
        for (const QString &step : steps) {
            // Everything after the first space: "join home" gives "home", and a step without an
            // argument such as "cancel" gives an empty string. A step that matches no branch ends
            // in QFAIL, so a typing mistake in the table cannot pass as a step that does nothing.
            const QString arg = step.section(QLatin1Char(' '), 1);
            if (step.startsWith(QLatin1String("join ")))
                page.selectAvailable(arg);
            else if (step == QLatin1String("cancel"))
                page.cancelPassword();
            else if (step.startsWith(QLatin1String("forget ")))
                page.forgetSaved(arg);
            else if (step == QLatin1String("close"))
                page.forgetDialogClosed();
            else if (step == QLatin1String("confirm"))
                page.confirmForget();
            else
                QFAIL(qPrintable(step));
        }
        // Collects one role from top to bottom through data(), the way a view reads it. Comparing
        // whole lists also checks the number of rows, which is how the confirmed forget shows.
        const auto flags = [](WifiListModel *model, int role) {
            QList<bool> out;
            for (int i = 0; i < model->rowCount(); ++i)
                out.append(model->data(model->index(i, 0), role).toBool());
            return out;
        };
        QCOMPARE(flags(page.availableModel(), WifiListModel::BusyRole), availableBusy);
        QCOMPARE(flags(page.availableModel(), WifiListModel::TappableRole), availableTappable);
        QCOMPARE(flags(page.savedModel(), WifiListModel::BusyRole), savedBusy);
        QCOMPARE(flags(page.savedModel(), WifiListModel::TappableRole), savedTappable);
        QCOMPARE(page.canDisconnect(), canDisconnect);
    }

    // An empty list gives way to its stand-in: the loading items (Available) or "No saved
    // networks" (Saved); each list is filled with `n` rows, then emptied again.
    void emptyListsShowTheirStandIns_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("saved");
        QTest::newRow("both empty") << 0 << 0;
        QTest::newRow("scanned, nothing saved") << 3 << 0;
        QTest::newRow("saved, no scan yet") << 0 << 1;
        QTest::newRow("both filled") << 2 << 2;
    }
    void emptyListsShowTheirStandIns()
    {
        QFETCH(int, available);
        QFETCH(int, saved);
        // Keys run from "0" to n - 1 and are therefore unique within a list; with n = 0 the result
        // is empty, and the update below goes from empty to empty.
        const auto rows = [](int n) {
            QList<WifiListModel::Row> out;
            for (int i = 0; i < n; ++i)
                out.append({QString::number(i), QStringLiteral("Net %1").arg(i), QByteArray::number(i)});
            return out;
        };
        WifiState page;
        QVERIFY(page.availableLoading());
        QVERIFY(page.noSaved());
        QSignalSpy notified(&page, &WifiState::listsFilledChanged);
        page.availableModel()->update(rows(available));
        page.savedModel()->update(rows(saved));
        QCOMPARE(page.availableLoading(), available == 0);
        QCOMPARE(page.noSaved(), saved == 0);
        // Reads the same value by property name through the meta-object, as a QML binding does, so
        // a property that is missing or tied to another getter is caught too.
        QCOMPARE(page.property("availableLoading").toBool(), available == 0);
        QCOMPARE(page.property("noSaved").toBool(), saved == 0);
        // One notification per list that goes from empty to filled, however many rows arrive: 3
        // available and 0 saved give 1 + 0 = 1. An update that leaves a list empty must not
        // notify.
        QCOMPARE(int(notified.size()), (available > 0) + (saved > 0));
        page.availableModel()->update({});
        page.savedModel()->update({});
        QVERIFY(page.availableLoading());
        QVERIFY(page.noSaved());
        // Emptying notifies once more for each list that had rows, so the total doubles: 2 for
        // three available and none saved, 4 when both were filled, 0 when both stayed empty.
        QCOMPARE(int(notified.size()), 2 * ((available > 0) + (saved > 0)));
    }
};

// Runs with a QCoreApplication and so needs no display; the models and the page state are tested
// without views.
QTEST_GUILESS_MAIN(TestWifiRows)
#include "test_wifi_rows.moc"
