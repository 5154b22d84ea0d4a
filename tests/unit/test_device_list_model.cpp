// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/DeviceListModel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QtTest>

using Entries = QList<DeviceListModel::Entry>;
// Lets the list travel through QVariant, which addColumn, newRow and QFETCH use for the table's
// columns.
Q_DECLARE_METATYPE(Entries)

namespace {

// "A:id-a" style shorthand: name before the colon, id after.
Entries entries(const QStringList &items)
{
    // "B2:b" becomes name "B2" and id "b". value() gives an empty text for a missing part, so an
    // item without a colon gets an empty id instead of an out-of-range access.
    Entries out;
    for (const QString &item : items) {
        const QStringList parts = item.split(QLatin1Char(':'));
        out.append({parts.value(0), parts.value(1)});
    }
    return out;
}

// Rows covered by spied rowsInserted or rowsRemoved signals: a run of neighbours comes as one.
int rowsIn(const QSignalSpy &spy)
{
    int rows = 0;
    // The signal's arguments are parent, first and last, and last is inclusive: a run from 0 to 2
    // counts 2 - 0 + 1 = 3 rows.
    for (const QList<QVariant> &args : spy)
        rows += args.at(2).toInt() - args.at(1).toInt() + 1;
    return rows;
}

} // namespace

// A re-sent candidate list updates the rows it changes and leaves the others alone.
class TestDeviceListModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // "shown" differs from "after" only where an id repeats. "inserted" and "removed" count rows,
    // however they are grouped into signals, while "moved" and "changed" count the signals
    // themselves.
    void resend_data()
    {
        QTest::addColumn<Entries>("before");
        QTest::addColumn<Entries>("after");
        QTest::addColumn<Entries>("shown");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("changed");

        const Entries abc = entries({"A:a", "B:b", "C:c"});
        QTest::newRow("same list") << abc << abc << abc << 0 << 0 << 0 << 0;
        QTest::newRow("one added at the end") << abc << entries({"A:a", "B:b", "C:c", "D:d"})
                                              << entries({"A:a", "B:b", "C:c", "D:d"}) << 1 << 0 << 0 << 0;
        // The three old rows slide down by one, but that follows from the insertion and must not
        // be reported as moves.
        QTest::newRow("one added at the front") << abc << entries({"D:d", "A:a", "B:b", "C:c"})
                                                << entries({"D:d", "A:a", "B:b", "C:c"}) << 1 << 0 << 0 << 0;
        QTest::newRow("middle one gone") << abc << entries({"A:a", "C:c"}) << entries({"A:a", "C:c"}) << 0 << 1 << 0 << 0;
        // The id stays b, so a new name is a change of that row, not a removal and an insertion.
        QTest::newRow("renamed") << abc << entries({"A:a", "B2:b", "C:c"}) << entries({"A:a", "B2:b", "C:c"})
                                 << 0 << 0 << 0 << 1;
        // One move is enough: C goes from row 2 to row 0, and A and B slide down behind it.
        QTest::newRow("reordered") << abc << entries({"C:c", "A:a", "B:b"}) << entries({"C:c", "A:a", "B:b"})
                                   << 0 << 0 << 1 << 0;
        // From A, B, C: B is removed, E is inserted, C moves ahead of A, and C takes the name C2,
        // so each kind of signal counts once.
        QTest::newRow("all at once") << abc << entries({"E:e", "C2:c", "A:a"}) << entries({"E:e", "C2:c", "A:a"})
                                     << 1 << 1 << 1 << 1;
        // Three removed rows, whether the model announces them one by one or as a single run.
        QTest::newRow("emptied") << abc << Entries{} << Entries{} << 0 << 3 << 0 << 0;
        QTest::newRow("from empty") << Entries{} << abc << abc << 3 << 0 << 0 << 0;
        // The later entry with id a is dropped together with its name A2, so two rows are inserted
        // and the first still reads A.
        QTest::newRow("repeated id keeps its first entry") << Entries{} << entries({"A:a", "B:b", "A2:a"})
                                                           << entries({"A:a", "B:b"}) << 2 << 0 << 0 << 0;
        // Two devices of one name are two rows.
        QTest::newRow("same names, other ids") << Entries{} << entries({"Scale:1", "Scale:2"})
                                               << entries({"Scale:1", "Scale:2"}) << 2 << 0 << 0 << 0;
    }
    void resend()
    {
        QFETCH(Entries, before);
        QFETCH(Entries, after);
        QFETCH(Entries, shown);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(int, moved);
        QFETCH(int, changed);

        DeviceListModel model;
        // Attached before the first setDevices(), so it checks the model's signals, indexes and
        // row counts through both lists. In QtTest mode a broken model rule fails the test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setDevices(before);
        // Rows that stay keep their identity: an index taken before follows its device.
        QList<QPersistentModelIndex> held;
        // held and before match by position. That works because no "before" list in the table
        // repeats an id; a repeated one would leave fewer rows than entries.
        for (int row = 0; row < model.rowCount(); ++row)
            held.append(QPersistentModelIndex(model.index(row)));

        // The spies start after the first list is in place, so they count only what the second one
        // causes.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setDevices(after);

        QCOMPARE(model.entries(), shown);
        // A reset could also end with the right entries, but it would not tell a view which rows
        // stayed.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(rowsIn(inserts), inserted);
        QCOMPARE(rowsIn(removes), removed);
        QCOMPARE(moves.count(), moved);
        QCOMPARE(changes.count(), changed);
        // In "reordered", the index taken for C at row 2 has to report row 0 afterwards. The index
        // of a removed device has to become invalid instead of pointing at a neighbour.
        for (int i = 0; i < held.size(); ++i) {
            const QString id = before.at(i).deviceId;
            if (model.contains(id))
                QCOMPARE(held.at(i).row(), model.rowOf(id));
            else
                QVERIFY(!held.at(i).isValid());
        }
    }

    // The spinner belongs to a device id: it leaves with the device and comes back with it.
    void connectingFollowsTheId()
    {
        // The test never sets the id again after the first time, so the spinner's return can only
        // come from the id the model has kept.
        DeviceListModel model;
        model.setDevices(entries({"One:1", "Two:2", "Three:3"}));
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setConnectingId(QStringLiteral("2"));
        QCOMPARE(changes.count(), 1);
        // The first argument of dataChanged is the top left index; row 1 holds the device with id
        // 2.
        QCOMPARE(changes.at(0).at(0).toModelIndex().row(), 1);
        // Asks through data() and the role, the way a view does, and returns all matching rows so
        // that a second spinner would show up.
        auto connectingRows = [&model] {
            QList<int> rows;
            for (int row = 0; row < model.rowCount(); ++row)
                if (model.data(model.index(row), DeviceListModel::ConnectingRole).toBool())
                    rows.append(row);
            return rows;
        };
        QCOMPARE(connectingRows(), QList<int>{1});

        model.setDevices(entries({"One:1", "Three:3"}));
        QCOMPARE(connectingRows(), QList<int>{});
        // The id outlives its row: with device 2 gone no row spins, yet the pairing is still
        // remembered.
        QCOMPARE(model.connectingId(), std::optional<QString>(QStringLiteral("2")));

        // The device returns at row 0, not at its old row 1, which shows that the spinner is tied
        // to the id and not to a row number.
        model.setDevices(entries({"Two:2", "One:1", "Three:3"}));
        QCOMPARE(connectingRows(), QList<int>{0});

        model.setConnectingId(std::nullopt);
        QCOMPARE(connectingRows(), QList<int>{});
    }

    // While a pairing is under way no row takes taps, whether or not its device is listed.
    void tapsWaitForThePairing_data()
    {
        QTest::addColumn<QStringList>("connecting"); // ids set one after another; "-" for none
        QTest::addColumn<QList<bool>>("tappable");   // rowsTappable after each
        QTest::addColumn<int>("notified");
        QTest::newRow("a pairing starts") << QStringList{"2"} << QList<bool>{false} << 1;
        QTest::newRow("a device not listed") << QStringList{"9"} << QList<bool>{false} << 1;
        // The id changes but the rows stay untappable, so only the first step notifies: the signal
        // marks a change of rowsTappable, not of the id.
        QTest::newRow("another device, still pairing") << QStringList{"2", "3"} << QList<bool>{false, false} << 1;
        QTest::newRow("the same id again") << QStringList{"2", "2"} << QList<bool>{false, false} << 1;
        QTest::newRow("the pairing ends") << QStringList{"2", "-"} << QList<bool>{false, true} << 2;
        QTest::newRow("nothing to end") << QStringList{"-"} << QList<bool>{true} << 0;
        // An empty text still counts as a pairing; only an absent id ends it. The values go false,
        // false, true, which makes two changes from the initial true.
        QTest::newRow("the empty id is an id") << QStringList{"", "", "-"} << QList<bool>{false, false, true} << 2;
    }
    void tapsWaitForThePairing()
    {
        QFETCH(QStringList, connecting);
        QFETCH(QList<bool>, tappable);
        QFETCH(int, notified);
        DeviceListModel model;
        model.setDevices(entries({"One:1", "Two:2", "Three:3"}));
        // The starting value every row of the table counts its changes from.
        QVERIFY(model.rowsTappable());
        QSignalSpy changes(&model, &DeviceListModel::rowsTappableChanged);
        // The two lists are read in step, so a table row needs one tappable value for each id.
        for (qsizetype i = 0; i < connecting.size(); ++i) {
            // The table holds plain texts, so "-" stands in for the absent id and everything else,
            // the empty text included, is passed on as an id.
            model.setConnectingId(connecting.at(i) == QLatin1String("-") ? std::nullopt
                                                                          : std::optional<QString>(connecting.at(i)));
            QCOMPARE(model.rowsTappable(), tappable.at(i));
            // Reads by name through the meta-object, as a QML binding would. An unknown property
            // name would read as false, which the steps expecting true would catch.
            QCOMPARE(model.property("rowsTappable").toBool(), tappable.at(i));
        }
        QCOMPARE(changes.count(), notified);
    }
};

QTEST_GUILESS_MAIN(TestDeviceListModel)
#include "test_device_list_model.moc"
