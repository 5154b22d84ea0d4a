// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiHarness.h"

#include <QElapsedTimer>
#include <QtTest>

// Fingers on the shell's buttons, as on the station's touch screen: every finger is its own
// tap on whichever button it lands, a press held long still taps, a finger that slides off
// or starts a list flick does not. The mouse rows show the same for a pointer.

namespace {

const QByteArray header = "import QtQuick\nimport QtQuick.Controls.Basic\nimport Tavik\n";

QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Fingers held on the screen. Each event carries every finger that is down, the ones that did
// not change as stationary, as the touch drivers send them.
class Fingers
{
public:
    explicit Fingers(QQuickWindow *window)
        : m_seq(QTest::touchEvent(window, UiHarness::touchScreen(), false))
    {
    }
    ~Fingers()
    {
        // A test that fails halfway leaves no finger on the next one's screen.
        while (!m_down.isEmpty())
            release(m_down.firstKey());
    }

    void press(int id, QPoint at) { send(id, at, Press); }
    void move(int id, QPoint at) { send(id, at, Move); }
    void release(int id) { send(id, m_down.value(id), Release); }
    void releaseAt(int id, QPoint at) { send(id, at, Release); }

private:
    enum Op { Press, Move, Release };
    void send(int id, QPoint at, Op op)
    {
        for (auto it = m_down.cbegin(); it != m_down.cend(); ++it) {
            if (it.key() != id)
                m_seq.stationary(it.key());
        }
        switch (op) {
        case Press: m_seq.press(id, at); m_down.insert(id, at); break;
        case Move: m_seq.move(id, at); m_down.insert(id, at); break;
        case Release: m_seq.release(id, at); m_down.remove(id); break;
        }
        m_seq.commit();
    }

    QTest::QTouchEventSequence m_seq;
    QMap<int, QPoint> m_down;
};

// One pointer of either kind, so that a case runs the same for a finger and for the mouse.
class Pointer
{
public:
    Pointer(QQuickWindow *window, bool touch) : m_window(window), m_touch(touch), m_fingers(window) {}
    void press(QPoint at)
    {
        if (m_touch)
            m_fingers.press(0, at);
        else
            QTest::mousePress(m_window, Qt::LeftButton, {}, at);
    }
    void move(QPoint at)
    {
        if (m_touch)
            m_fingers.move(0, at);
        else
            QTest::mouseMove(m_window, at);
    }
    void release(QPoint at)
    {
        if (m_touch)
            m_fingers.releaseAt(0, at);
        else
            QTest::mouseRelease(m_window, Qt::LeftButton, {}, at);
    }

private:
    QQuickWindow *m_window;
    bool m_touch;
    Fingers m_fingers;
};

void addDeviceRows(const char *prefix = nullptr)
{
    const QByteArray p = prefix ? QByteArray(prefix) + ", " : QByteArray();
    QTest::newRow(p + "touch") << true;
    QTest::newRow(p + "mouse") << false;
}

} // namespace

class TestTouch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Two fingers on the keypad: each finger's tap is a digit, in the order the fingers
    // lift. A script is a list of steps: finger (A, B), + press or - lift, and where it
    // presses: a key's digit, or t for the title (a finger resting off the keys). The page
    // opens alone, or over the settings dialog as it does from the About page.
    void passcodeTwoFingers_data()
    {
        QTest::addColumn<bool>("overSettings");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("code");
        QTest::newRow("one finger resting on a key, the other typing")
            << false << "A+2 B+7 B- B+3 B- B+1 B- B+8 B- B+5 B- A-" << "731852";
        QTest::newRow("one finger resting off the keys, the other typing")
            << false << "A+t B+7 B- B+3 B- B+1 B- B+8 B- B+5 B- B+2 B- A-" << "731852";
        QTest::newRow("two fingers taking turns, the first lifting first")
            << false << "A+7 B+3 A- B- A+1 B+8 A- B- A+5 B+2 A- B-" << "731852";
        QTest::newRow("two fingers taking turns, the second lifting first")
            << false << "A+3 B+7 B- A- A+8 B+1 B- A- A+2 B+5 B- A-" << "731852";
        QTest::newRow("one finger, the same key quickly twice")
            << false << "A+1 A- A+1 A- A+3 A- A+3 A- A+5 A- A+5 A-" << "113355";
        QTest::newRow("over the settings dialog, one finger resting off the keys")
            << true << "A+t B+7 B- B+3 B- B+1 B- B+8 B- B+5 B- B+2 B- A-" << "731852";
        QTest::newRow("over the settings dialog, two fingers taking turns")
            << true << "A+7 B+3 A- B- A+1 B+8 A- B- A+5 B+2 A- B-" << "731852";
    }
    void passcodeTwoFingers()
    {
        QFETCH(bool, overSettings);
        QFETCH(QString, script);
        QFETCH(QString, code);
        UiHarness ui;
        QQuickItem *root = ui.loadInline(header + "Item {\n"
            + (overSettings ? "  SettingsPopup { objectName: \"settings\" }\n" : "")
            + "  PasscodePage { objectName: \"page\" }\n}");
        QVERIFY(root);
        if (overSettings) {
            QObject *settings = root->findChild<QObject *>(QStringLiteral("settings"));
            QVERIFY(settings);
            QMetaObject::invokeMethod(settings, "show");
            QTRY_VERIFY(settings->property("opened").toBool());
        }
        QObject *page = root->findChild<QObject *>(QStringLiteral("page"));
        QVERIFY(page);
        QMetaObject::invokeMethod(page, "open");
        QTRY_VERIFY(page->property("opened").toBool());
        QSignalSpy entered(page, SIGNAL(entered(QString)));

        Fingers fingers(ui.window());
        const QStringList steps = script.split(QLatin1Char(' '));
        for (const QString &step : steps) {
            const int finger = step.at(0).toLatin1() - 'A';
            if (step.at(1) == QLatin1Char('-')) {
                fingers.release(finger);
                continue;
            }
            const QChar target = step.at(2);
            QQuickItem *item = ui.find(target == QLatin1Char('t') ? QStringLiteral("passcodeTitle")
                                                                  : QStringLiteral("passcodeKey") + target);
            QVERIFY2(item, qPrintable(step));
            fingers.press(finger, centreOf(item));
        }
        QCOMPARE(page->property("code").toString(), code);
        QCOMPARE(entered.count(), 1);
        QCOMPARE(entered.at(0).at(0).toString(), code);
    }

    // The buttons of a dialog take a finger while another one rests on the dialog; a finger
    // outside it still closes it and reaches nothing under it.
    void dialogWithTwoFingers_data()
    {
        QTest::addColumn<QByteArray>("dialog");
        QTest::addColumn<QString>("resting");
        QTest::addColumn<QString>("button");
        QTest::newRow("alert dialog")
            << QByteArray("AlertDialog { objectName: \"dialog\"; title: \"Remove Home\"; message: \"Are you sure?\"\n"
                          "  actions: [ SimpleButton { objectName: \"keep\"; label: \"Keep\"; callBack: function() { page.keeps++ } } ] }\n")
            << QStringLiteral("alertDialogMessage") << QStringLiteral("keep");
        QTest::newRow("monitoring offer")
            << QByteArray("WtachDialog { objectName: \"dialog\"; onLater: page.keeps++ }\n")
            << QStringLiteral("wtachDialogMessage") << QStringLiteral("wtachDialogLater");
    }
    void dialogWithTwoFingers()
    {
        QFETCH(QByteArray, dialog);
        QFETCH(QString, resting);
        QFETCH(QString, button);
        UiHarness ui;
        QQuickItem *root = ui.loadInline(header + "\n"
            "Item { id: page; property int keeps: 0; property int under: 0\n"
            "  SimpleButton { objectName: \"under\"; x: 10; y: 10; width: 200; height: 200; label: \"under\"\n"
            "    callBack: function() { page.under++ } }\n  "
            + dialog + "}");
        QVERIFY(root);
        QObject *popup = root->findChild<QObject *>(QStringLiteral("dialog"));
        QVERIFY(popup);
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(popup->property("opened").toBool());
        QQuickItem *keep = ui.find(button);
        QTRY_VERIFY(keep->isVisible());

        Fingers fingers(ui.window());
        fingers.press(0, centreOf(ui.find(resting)));
        for (int i = 0; i < 3; ++i) {
            fingers.press(1, centreOf(keep));
            fingers.release(1);
        }
        fingers.release(0);
        QCOMPARE(root->property("keeps").toInt(), 3);
        QVERIFY(popup->property("opened").toBool());

        fingers.press(0, QPoint(110, 110));
        fingers.release(0);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(root->property("under").toInt(), 0);
        QCOMPARE(root->property("keeps").toInt(), 3);
    }

    // A slow finger still taps, and the button shows its press the whole time.
    void touchHeldLongStillTaps_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::newRow("simple") << QByteArray("SimpleButton { label: \"Cancel\"; callBack: function() { parent.hits++ } }");
        QTest::newRow("choice") << QByteArray("ChoiceButton { choice: ({ label: \"Good\" }); onPressed: parent.hits++ }");
        QTest::newRow("menu tile") << QByteArray("MainMenuButton { isActive: true; label: \"Survey\"; callBack: function() { parent.hits++ } }");
    }
    void touchHeldLongStillTaps()
    {
        QFETCH(QByteArray, button);
        UiHarness ui;
        QQuickItem *root = ui.loadInline(header + "Item { property int hits: 0\n  " + button + "\n}");
        QVERIFY(root);
        QQuickItem *target = root->childItems().value(0);
        QVERIFY(target);
        // ChoiceButton's pressed is its tap signal, not a state.
        QQuickItem *tapButton = target->property("pressed").isValid() ? target : nullptr;
        Fingers fingers(ui.window());
        fingers.press(0, centreOf(target));
        if (tapButton)
            QVERIFY(tapButton->property("pressed").toBool());
        // The finger rests 1.2 s, past the long-press time: the hold is the input here.
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < 1200)
            QTest::qWait(50);
        if (tapButton)
            QVERIFY(tapButton->property("pressed").toBool());
        QCOMPARE(root->property("hits").toInt(), 0);
        fingers.release(0);
        QCOMPARE(root->property("hits").toInt(), 1);
        if (tapButton)
            QVERIFY(!tapButton->property("pressed").toBool());
    }

    // A finger that slides off before it lifts does not tap; the press shows only while the
    // finger is on the button.
    void slideOffDoesNotTap_data()
    {
        QTest::addColumn<bool>("touch");
        addDeviceRows();
    }
    void slideOffDoesNotTap()
    {
        QFETCH(bool, touch);
        UiHarness ui;
        QQuickItem *root = ui.loadInline(header + "Item { property int hits: 0\n"
            "  SimpleButton { objectName: \"button\"; x: 100; y: 100; width: 240; height: 80; label: \"Connect\"\n"
            "    callBack: function() { parent.hits++ } }\n"
            "}");
        QVERIFY(root);
        QQuickItem *button = ui.find(QStringLiteral("button"));
        const QPoint centre = centreOf(button);
        Pointer pointer(ui.window(), touch);
        pointer.press(centre);
        QVERIFY(button->property("pressed").toBool());
        // Shaky hands: moving about on the button keeps the press.
        for (int i = 1; i <= 4; ++i)
            pointer.move(centre + QPoint(20 * i, i % 2 ? 15 : -15));
        QTRY_VERIFY(button->property("pressed").toBool());
        for (int i = 1; i <= 4; ++i)
            pointer.move(centre + QPoint(80, 25 * i));
        QTRY_VERIFY(!button->property("pressed").toBool());
        pointer.release(centre + QPoint(80, 100));
        QCOMPARE(root->property("hits").toInt(), 0);
        QVERIFY(!button->property("pressed").toBool());

        // The next tap counts.
        pointer.press(centre);
        pointer.release(centre);
        QCOMPARE(root->property("hits").toInt(), 1);
    }

    // A flick that starts on a row scrolls the list and does not tap the row, on a page or in
    // a dialog (the settings pages live in one).
    void flickOnRowDoesNotTap_data()
    {
        QTest::addColumn<bool>("inDialog");
        QTest::addColumn<bool>("touch");
        QTest::newRow("page, touch") << false << true;
        QTest::newRow("page, mouse") << false << false;
        QTest::newRow("dialog, touch") << true << true;
        QTest::newRow("dialog, mouse") << true << false;
    }
    void flickOnRowDoesNotTap()
    {
        QFETCH(bool, inDialog);
        QFETCH(bool, touch);
        const QByteArray list =
            "ListView { objectName: \"list\"; anchors.fill: parent; clip: true; boundsBehavior: Flickable.StopAtBounds\n"
            "  model: 30\n"
            "  delegate: ListItemData { required property int index; objectName: \"row\" + index\n"
            "    width: ListView.view.width; rowHeight: 90; title: \"Network \" + index; trailingText: \"\"\n"
            "    callBack: function() { page.hits++; page.lastRow = index } } }\n";
        const QByteArray host = inDialog
            ? "Popup { objectName: \"dialog\"; x: 100; y: 50; width: 800; height: 700; modal: true; visible: true\n"
              "  closePolicy: Popup.NoAutoClose; contentItem: Item {\n" + list + "} }\n"
            : list;
        UiHarness ui;
        QQuickItem *root = ui.loadInline(header + "Item { id: page; property int hits: 0; property int lastRow: -1\n" + host + "}");
        QVERIFY(root);
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = ui.find(QStringLiteral("row2"))) && row->isVisible());
        QQuickItem *view = ui.find(QStringLiteral("list"));
        QTRY_VERIFY(!view->property("moving").toBool());
        QQuickItem *body = row->findChild<QQuickItem *>(QStringLiteral("listItemDataBody"));
        QVERIFY(body);

        QPoint at = centreOf(row);
        Pointer pointer(ui.window(), touch);
        pointer.press(at);
        QVERIFY(body->property("pressed").toBool());
        for (int i = 0; i < 15; ++i) {
            at.ry() -= 20;
            pointer.move(at);
        }
        QTRY_VERIFY(!body->property("pressed").toBool());
        pointer.release(at);
        QTRY_VERIFY(view->property("contentY").toReal() > 100);
        QCOMPARE(root->property("hits").toInt(), 0);

        // Once the list rests, a tap on a row taps that row.
        QTRY_VERIFY(!view->property("moving").toBool());
        int index = -1;
        QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, index),
                                  Q_ARG(qreal, view->width() / 2),
                                  Q_ARG(qreal, view->height() / 2 + view->property("contentY").toReal()));
        QVERIFY(index > 2);
        QQuickItem *target = ui.find(QStringLiteral("row%1").arg(index));
        QVERIFY(target);
        const QPoint tap = centreOf(target->findChild<QQuickItem *>(QStringLiteral("listItemDataBody")));
        pointer.press(tap);
        pointer.release(tap);
        QCOMPARE(root->property("hits").toInt(), 1);
        QCOMPARE(root->property("lastRow").toInt(), index);
    }

    // A disabled button takes nothing: the tap goes to what lies under it.
    void disabledButtonTakesNothing_data()
    {
        QTest::addColumn<bool>("touch");
        addDeviceRows();
    }
    void disabledButtonTakesNothing()
    {
        QFETCH(bool, touch);
        UiHarness ui;
        QQuickItem *root = ui.loadInline(header + "Item { id: page; property int front: 0; property int under: 0\n"
            "  SimpleButton { anchors.fill: parent; label: \"under\"; callBack: function() { page.under++ } }\n"
            "  SimpleButton { objectName: \"front\"; x: 100; y: 100; label: \"front\"; enabled: false\n"
            "    callBack: function() { page.front++ } }\n"
            "  SimpleButton { objectName: \"live\"; x: 400; y: 100; label: \"live\"; callBack: function() { page.front++ } }\n"
            "}");
        QVERIFY(root);
        Pointer pointer(ui.window(), touch);
        const QPoint off = centreOf(ui.find(QStringLiteral("front")));
        pointer.press(off);
        QVERIFY(!ui.find(QStringLiteral("front"))->property("pressed").toBool());
        pointer.release(off);
        QCOMPARE(root->property("front").toInt(), 0);
        QCOMPARE(root->property("under").toInt(), 1);
        // An enabled button keeps its tap to itself: one tap, one action, nothing under it.
        const QPoint on = centreOf(ui.find(QStringLiteral("live")));
        pointer.press(on);
        pointer.release(on);
        QCOMPARE(root->property("front").toInt(), 1);
        QCOMPARE(root->property("under").toInt(), 1);
    }

    // A text field keeps the keyboard focus while the buttons of its sheet are used.
    void buttonsLeaveTheFocus_data()
    {
        QTest::addColumn<bool>("touch");
        addDeviceRows();
    }
    void buttonsLeaveTheFocus()
    {
        QFETCH(bool, touch);
        UiHarness ui;
        QQuickItem *root = ui.loadInline(header + "Item { property int hits: 0\n"
            "  TextField { objectName: \"field\"; x: 100; y: 100; width: 300; focus: true }\n"
            "  SimpleButton { objectName: \"button\"; x: 100; y: 200; label: \"Show\"; callBack: function() { parent.hits++ } }\n"
            "}");
        QVERIFY(root);
        ui.window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(ui.window()));
        QQuickItem *field = ui.find(QStringLiteral("field"));
        QTRY_VERIFY(field->hasActiveFocus());
        Pointer pointer(ui.window(), touch);
        const QPoint at = centreOf(ui.find(QStringLiteral("button")));
        pointer.press(at);
        pointer.release(at);
        QCOMPARE(root->property("hits").toInt(), 1);
        QVERIFY(field->hasActiveFocus());
    }

    // hovered follows the mouse pointer over a button that asks for it, for its tooltip.
    void hoverForTooltips()
    {
        UiHarness ui;
        QQuickItem *root = ui.loadInline(header + "Item {\n"
            "  SimpleButton { objectName: \"hover\"; x: 100; y: 100; label: \"Forget\"; hoverEnabled: true }\n"
            "  SimpleButton { objectName: \"plain\"; x: 400; y: 100; label: \"Plain\" }\n"
            "}");
        QVERIFY(root);
        QQuickItem *hover = ui.find(QStringLiteral("hover"));
        QQuickItem *plain = ui.find(QStringLiteral("plain"));
        QVERIFY(hover->property("hoverEnabled").toBool());
        QVERIFY(!plain->property("hoverEnabled").toBool());
        QTest::mouseMove(ui.window(), QPoint(20, 20));
        QTest::mouseMove(ui.window(), centreOf(hover));
        QTRY_VERIFY(hover->property("hovered").toBool());
        QTest::mouseMove(ui.window(), centreOf(plain));
        QTRY_VERIFY(!hover->property("hovered").toBool());
        QVERIFY(!plain->property("hovered").toBool());
        QTest::mouseMove(ui.window(), QPoint(20, 20));
    }
};

QTEST_MAIN(TestTouch)
#include "test_touch.moc"
