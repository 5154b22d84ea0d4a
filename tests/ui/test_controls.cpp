// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiHarness.h"
#include "TestEnv.h"
#include "controls/TransientMessages.h"

#include <QQuickItemGrabResult>
#include <QtTest>

namespace {

// Reads the declared value, not what is drawn, so opacity or a covering item does not show here. A
// name that is not a property, or a value that is no colour, gives an invalid QColor, which equals
// none of the expected colours. The object must not be null.
QColor colorProp(QObject *o, const char *name = "color")
{
    return o->property(name).value<QColor>();
}

// Colour actually drawn at an item's centre (or at a point inside it).
QColor pixelOf(QQuickItem *item, QPointF at = QPointF(-1, -1))
{
    // A negative x stands for "no point given" and selects the centre: an item 60 by 60 is then
    // read at (30, 30). Only x is looked at, so a caller cannot use a point left of the item.
    if (at.x() < 0)
        at = QPointF(item->width() / 2, item->height() / 2);
    // The grab renders the whole window now, so the pixel reflects properties set just before. It
    // also includes whatever lies over the item and the opacity of its parents, which is why
    // callers wait for fades to end before they compare.
    const QImage image = item->window()->grabWindow();
    // Scene positions are in logical units and the image is in device pixels. At a ratio of 2 the
    // scene point (640, 400) is pixel (1280, 800); without the factor a scaled display would be
    // read at the wrong place.
    const QPointF p = item->mapToScene(at) * image.devicePixelRatio();
    return image.pixelColor(p.toPoint());
}

// Goes before the QML texts given to loadInline(), since imports must come ahead of the first
// object. Its three lines count in the line numbers of QML error messages.
const QByteArray header = "import QtQuick\nimport QtQuick.Controls.Basic\nimport Tavik\n";

} // namespace

// Each test function builds its own UiHarness on the stack, so engine, window and items go when
// the slot returns, also when a failed check returns early. TransientMessages::instance() is not
// rebuilt that way and is shared by the tests that show messages. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row.
class TestControls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The second column is the count held to the range 0 to 5, as there are five dots whatever the
    // count: 9 colours 5 of them and -2 colours none.
    void loadingDots_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("coloured");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("three") << 3 << 3;
        QTest::newRow("all") << 5 << 5;
        QTest::newRow("more than five") << 9 << 5;
        QTest::newRow("negative") << -2 << 0;
    }
    void loadingDots()
    {
        QFETCH(int, count);
        QFETCH(int, coloured);
        UiHarness ui;
        // The count is written into the QML text as a literal, so the row "negative" loads "count:
        // -2". The harness sizes the root Item to its window, and the dots fill that.
        QQuickItem *root = ui.loadInline(header + "Item { LoadingDots { objectName: \"dots\"; anchors.fill: parent;"
                                                  " color: \"#FF0EA8E2\"; count: " + QByteArray::number(count) + " } }");
        QVERIFY(root);
        // Dots are numbered from 0, so this name would belong to a sixth one. find() also returns
        // hidden items, so a null result means that the dot does not exist at all, also for a
        // count of 9.
        QVERIFY(!ui.find(QStringLiteral("loadingDot5")));
        for (int i = 0; i < 5; ++i) {
            QQuickItem *dot = ui.find(QStringLiteral("loadingDot%1").arg(i));
            QVERIFY(dot);
            // The dot's size follows the window's width: 1280 / 48 is about 26.67. QCOMPARE
            // compares floating point numbers with a tolerance, so the fraction is no problem.
            QCOMPARE(dot->width(), 1280.0 / 48);
            // Dots are coloured from the left. With a count of 3, dots 0 to 2 have the given blue
            // and dots 3 and 4 the grey.
            const QColor want = QColor::fromRgba(i < coloured ? 0xFF0EA8E2 : 0xFFC4C4C4);
            QCOMPARE(colorProp(dot), want);
            // The property alone would still match if the dot were covered, transparent or not
            // painted, so the drawn pixel is checked too.
            QCOMPARE(pixelOf(dot), want);
        }
        // The row is centred in the space it gets.
        QQuickItem *first = ui.find(QStringLiteral("loadingDot0"));
        QQuickItem *last = ui.find(QStringLiteral("loadingDot4"));
        // Compares the free space left of the first dot with that right of the last. One unit of
        // difference is allowed, because the dots have a fractional width and positions may be
        // rounded.
        const qreal left = first->mapToScene(QPointF(0, 0)).x();
        const qreal right = 1280 - last->mapToScene(QPointF(last->width(), 0)).x();
        QVERIFY(qAbs(left - right) <= 1);
        if (count == 3)
            ui.screenshot(QStringLiteral("controls_loadingDots"));
    }

    void statusIndicatorColours_data()
    {
        // The state is the name of a StatusState value and is pasted into the QML text, so it must
        // match the QML spelling exactly. The fill is written as 0xAARRGGBB with full alpha.
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QRgb>("fill");
        QTest::newRow("Empty") << QByteArray("Empty") << QRgb(0xFF474747);
        QTest::newRow("Error") << QByteArray("Error") << QRgb(0xFFE40000);
        QTest::newRow("Warning") << QByteArray("Warning") << QRgb(0xFFF5B100);
        QTest::newRow("Good") << QByteArray("Good") << QRgb(0xFF33C600);
    }
    void statusIndicatorColours()
    {
        QFETCH(QByteArray, state);
        QFETCH(QRgb, fill);
        UiHarness ui;
        // The backslash of the icon code is doubled so that C++ passes the escape on as text and
        // the QML parser turns it into the character.
        QVERIFY(ui.loadInline(header + "Item { StatusIndicator { objectName: \"ind\"; diameter: 60;"
                                       " iconCode: \"\\ue63e\"; statusState: StatusState." + state + " } }"));
        QQuickItem *ind = ui.find(QStringLiteral("ind"));
        QCOMPARE(ind->width(), 60.0);
        // The centre is covered by the icon, so the fill is read near the left edge at half
        // height. In a circle 60 across, (8, 30) is 22 from the centre: inside the radius of 30
        // and left of a 30-unit icon, which spans about 15 to 45.
        QCOMPARE(pixelOf(ind, QPointF(8, 30)), QColor::fromRgba(fill));
        QQuickItem *icon = ui.find(QStringLiteral("statusIndicatorIcon"));
        // The icon is half the diameter: 60 / 2 = 30.
        QCOMPARE(icon->property("font").value<QFont>().pixelSize(), 30);
        QCOMPARE(colorProp(icon), QColor(Qt::white));
    }

    // Checks only that the four states load side by side; the result is the picture, meant to be
    // looked at.
    void allStatusIndicatorsScreenshot()
    {
        UiHarness ui;
        QVERIFY(ui.loadInline(header + "\n"
            "Row { spacing: 20; padding: 40\n"
            "  StatusIndicator { diameter: 60; iconCode: \"\\ue1a7\"; statusState: StatusState.Empty }\n"
            "  StatusIndicator { diameter: 60; iconCode: \"\\ue1a7\"; statusState: StatusState.Error }\n"
            "  StatusIndicator { diameter: 60; iconCode: \"\\ue63e\"; statusState: StatusState.Warning }\n"
            "  StatusIndicator { diameter: 60; iconCode: \"\\ue63e\"; statusState: StatusState.Good }\n"
            "}"));
        ui.screenshot(QStringLiteral("controls_statusIndicator"));
    }

    // Active tiles run their action; inactive ones ignore taps even with an action set.
    void mainMenuButton_data()
    {
        QTest::addColumn<bool>("active");
        QTest::newRow("active") << true;
        QTest::newRow("inactive") << false;
    }
    void mainMenuButton()
    {
        QFETCH(bool, active);
        UiHarness ui;
        // The parentheses around the buttonModel braces make QML read them as an object value;
        // bare braces would be parsed as a block of statements. The callback counts in the root
        // item, where the test can read the number afterwards.
        QQuickItem *root = ui.loadInline(header + "\n"
            "Item { id: page; property int hits: 0\n"
            "  MainMenuButton { objectName: \"tile\"; x: 40; y: 40; tileSize: 250; labelSize: 24\n"
            "    buttonModel: ({ isActive: " + QByteArray(active ? "true" : "false") + ", buttonColor: \"#FF33C600\",\n"
            "      iconData: \"\\ue8b8\", title: \"A very long tile label that does not fit\",\n"
            "      callBack: function() { page.hits++ } }) }\n"
            "}");
        QVERIFY(root);
        QQuickItem *tile = ui.find(QStringLiteral("tile"));
        QCOMPARE(tile->width(), 250.0);
        // The tile is at (40, 40) and 250 wide, so the tap lands at (165, 165). The click is
        // delivered before tap() returns, so the counter can be read at once; for the inactive
        // tile this also means that 0 is a real result and not just an early one.
        UiHarness::tap(tile);
        QCOMPARE(root->property("hits").toInt(), active ? 1 : 0);

        const QColor body = QColor::fromRgba(active ? 0xFF33C600 : 0xFF3F3F3F);
        const QColor fg = active ? QColor(Qt::white) : QColor::fromRgba(0xFF474747);
        // A point 30 units in from both edges is past the border and clear of the icon and label
        // in the middle, so it shows the body colour alone.
        QCOMPARE(pixelOf(tile, QPointF(30, 30)), body);
        // Border of tile × 0.015 (3.75 units) at the left edge, halfway down.
        QCOMPARE(pixelOf(tile, QPointF(1.5, 125)), fg);
        QQuickItem *icon = ui.find(QStringLiteral("mainMenuButtonIcon"));
        QQuickItem *label = ui.find(QStringLiteral("mainMenuButtonLabel"));
        // With a tile size of 250 the icon is 100, which is 0.4 of the tile. The icon, the label
        // and the border share one foreground colour, white when active and dark grey when not.
        QCOMPARE(icon->property("font").value<QFont>().pixelSize(), 100);
        QCOMPARE(colorProp(icon), fg);
        QCOMPARE(colorProp(label), fg);
        QVERIFY(label->property("font").value<QFont>().bold());
        // The title is much wider than a 250-unit tile at label size 24, so the label has to be
        // cut rather than run over the border.
        QVERIFY(label->property("truncated").toBool());
        ui.screenshot(QStringLiteral("controls_mainMenuButton_") + (active ? "active" : "inactive"));
    }

    void iconButton()
    {
        UiHarness ui;
        // Inside a callBack, "parent" is the parent of the button that declares it, so the counter
        // must be on the item directly around the button. The second button sets no colours, so
        // its check below is of the look a disabled button gets by itself.
        QQuickItem *root = ui.loadInline(header + "\n"
            "Item { property int hits: 0\n"
            "  IconButton { objectName: \"gear\"; x: 40; y: 40; size: 100; iconSize: 40; borderWidth: 2\n"
            "    backgroundColor: \"#FF0000FF\"; borderColor: \"white\"; callBack: function() { parent.hits++ } }\n"
            "  IconButton { objectName: \"gearOff\"; x: 200; y: 40; size: 100; iconSize: 40; enabled: false }\n"
            "}");
        QVERIFY(root);
        QQuickItem *gear = ui.find(QStringLiteral("gear"));
        UiHarness::tap(gear);
        QCOMPARE(root->property("hits").toInt(), 1);
        QCOMPARE(pixelOf(gear, QPointF(10, 50)), QColor(Qt::blue));
        QCOMPARE(pixelOf(ui.find(QStringLiteral("gearOff")), QPointF(10, 50)), QColor::fromRgba(0xFFF5F5F5));

        // Half opacity while the finger is down: blue over the dark window.
        QTest::mousePress(gear->window(), Qt::LeftButton, {}, gear->mapToScene(QPointF(50, 50)).toPoint());
        const QColor pressed = pixelOf(gear, QPointF(10, 50));
        // Half of blue's 255 plus half of the window's 0x2F (47) is about 151, within 121 to 159.
        // A button still at full opacity would give 255 and fail.
        QVERIFY2(pressed.blue() > 120 && pressed.blue() < 160, qPrintable(pressed.name()));
        QTest::mouseRelease(gear->window(), Qt::LeftButton, {}, gear->mapToScene(QPointF(50, 50)).toPoint());
        // One hit from the tap above and one from this press and release: holding the button while
        // the window was grabbed did not lose the click.
        QCOMPARE(root->property("hits").toInt(), 2);
        ui.screenshot(QStringLiteral("controls_iconButton"));
    }

    // A slow finger still taps: every kind of button acts on a press held past the
    // long-press time (the survey's buttons once dropped such presses).
    void buttonsTakeALongPress_data()
    {
        // Each row is a complete QML object, because the buttons report a press in different ways:
        // one through onPressed, one through onClicked and two through a callBack. All of them add
        // to the same counter in the parent.
        QTest::addColumn<QByteArray>("button");
        QTest::newRow("choice") << QByteArray("ChoiceButton { choice: ({ label: \"Good\" }); onPressed: parent.hits++ }");
        QTest::newRow("survey next") << QByteArray("SurveyNavButton { text: \"Next\"; screenWidth: 1280; screenHeight: 800; onClicked: parent.hits++ }");
        QTest::newRow("simple") << QByteArray("SimpleButton { label: \"Cancel\"; callBack: function() { parent.hits++ } }");
        QTest::newRow("menu tile") << QByteArray("MainMenuButton { isActive: true; label: \"Survey\"; callBack: function() { parent.hits++ } }");
    }
    void buttonsTakeALongPress()
    {
        QFETCH(QByteArray, button);
        UiHarness ui;
        QQuickItem *root = ui.loadInline(header + "Item { property int hits: 0\n  " + button + "\n}");
        QVERIFY(root);
        // The button is the root's only child, so it needs no objectName. value(0) gives null on
        // an empty list, which the next check reports, where at(0) would abort.
        QQuickItem *target = root->childItems().value(0);
        QVERIFY(target);
        // Worked out once so that press and release hit the same spot; only the time between them
        // is under test.
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mousePress(target->window(), Qt::LeftButton, {}, centre);
        // The delay moves the release's timestamp, which is what a long press is measured on.
        QTest::mouseRelease(target->window(), Qt::LeftButton, {}, centre, 1200);
        // Exactly one: 0 would mean that the long press was dropped, 2 that it acted both while
        // held and on release.
        QCOMPARE(root->property("hits").toInt(), 1);
    }

    void buttonsRunTheirAction()
    {
        UiHarness ui;
        // Five buttons, four of them with an action. The idle one has none and is not tapped, so
        // the final count is 4.
        QQuickItem *root = ui.loadInline(header + "\n"
            "Column { property int hits: 0; spacing: 20; padding: 40; width: 1280\n"
            "  ThinButtonCapsule { objectName: \"capsule\"; label: \"Start\"; color: \"#FF0EA8E2\"; callBack: function() { parent.hits++ } }\n"
            "  SimpleButton { objectName: \"simple\"; label: \"Cancel\"; callBack: function() { parent.hits++ } }\n"
            "  ButtonWithLoading { objectName: \"busyButton\"; busy: true; callBack: function() { parent.hits++ } }\n"
            "  ButtonWithLoading { objectName: \"idleButton\"; busy: false }\n"
            "  ListItemButton { objectName: \"menuRow\"; width: 600; iconCode: \"\\ue63e\"; label: \"Wi-Fi\"; callBack: function() { parent.hits++ } }\n"
            "}");
        QVERIFY(root);
        QQuickItem *capsule = ui.find(QStringLiteral("capsule"));
        // Height and font follow the window's height of 800: 800 / 16 = 50, and 800 / 36 = 22.2,
        // rounded to 22 because a font's pixel size is a whole number.
        QCOMPARE(capsule->height(), 800.0 / 16);
        QCOMPARE(ui.find(QStringLiteral("thinButtonCapsuleLabel"))->property("font").value<QFont>().pixelSize(),
                 qRound(800.0 / 36));
        // Read 4 units below the top edge, above the label, so that no letter is under the point.
        QCOMPARE(pixelOf(capsule, QPointF(capsule->width() / 2, 4)), QColor::fromRgba(0xFF0EA8E2));
        QCOMPARE(pixelOf(ui.find(QStringLiteral("simple")), QPointF(4, 10)), QColor::fromRgba(0xFFEAEAEA));
        QCOMPARE(colorProp(ui.find(QStringLiteral("simpleButtonLabel"))), QColor::fromRgba(0xFF626262));

        QQuickItem *busy = ui.find(QStringLiteral("busyButton"));
        QCOMPARE(busy->height(), 75.0);
        QCOMPARE(pixelOf(busy, QPointF(4, 37)), QColor::fromRgba(0xFFFF4949));
        // Both ButtonWithLoading items have parts of the same names, so the search starts from the
        // button itself. find() on the whole scene would return the first visible match, which may
        // belong to the other one. findChild() also returns hidden parts, so their visibility can
        // be checked.
        QQuickItem *spinner = busy->findChild<QQuickItem *>(QStringLiteral("buttonWithLoadingSpinner"));
        QVERIFY(spinner && spinner->isVisible());
        QCOMPARE(spinner->size(), QSizeF(28, 28));
        QVERIFY(!busy->findChild<QQuickItem *>(QStringLiteral("buttonWithLoadingIcon"))->isVisible());
        QQuickItem *idle = ui.find(QStringLiteral("idleButton"));
        QVERIFY(!idle->findChild<QQuickItem *>(QStringLiteral("buttonWithLoadingSpinner"))->isVisible());
        QVERIFY(idle->findChild<QQuickItem *>(QStringLiteral("buttonWithLoadingIcon"))->isVisible());
        // The test sets no label, so this is the text the button has by default.
        QCOMPARE(idle->findChild<QQuickItem *>(QStringLiteral("buttonWithLoadingLabel"))->property("text").toString(),
                 QStringLiteral("Disconnect"));

        QQuickItem *menuRow = ui.find(QStringLiteral("menuRow"));
        QCOMPARE(menuRow->height(), 85.0);
        // Two points of one row tell the border from the body: x = 0 is on the darker border and x
        // = 3 is already inside it, so the border is at most 3 units wide.
        QCOMPARE(pixelOf(menuRow, QPointF(0, 40)), QColor::fromRgba(0xFFD1D1D1));
        QCOMPARE(pixelOf(menuRow, QPointF(3, 40)), QColor::fromRgba(0xFFEAEAEA));

        ui.screenshot(QStringLiteral("controls_buttons"));
        // Tapped by name, which waits until the item is visible and still. The busy button is
        // among them: showing its spinner does not stop it from running its action.
        for (const char *name : {"capsule", "simple", "busyButton", "menuRow"})
            ui.tap(QString::fromLatin1(name));
        QCOMPARE(root->property("hits").toInt(), 4);
    }

    void spinnerStopsWhenHidden()
    {
        UiHarness ui;
        QVERIFY(ui.loadInline(header + "Item { SizedLoader { objectName: \"spin\"; width: 40; height: 40 } }"));
        QQuickItem *spin = ui.find(QStringLiteral("spin"));
        QVERIFY(spin->property("running").toBool());
        // "running" must follow the visibility without an event loop turn between the two lines,
        // as it is read right after the change.
        spin->setVisible(false);
        QVERIFY(!spin->property("running").toBool());
        // The spinner's own flag is set back to true first, so that the next line hides it through
        // its parent alone. An item counts as visible only while all its ancestors are.
        spin->setVisible(true);
        spin->parentItem()->setVisible(false); // hidden through a parent
        QVERIFY(!spin->property("running").toBool());
    }

    // Trailing rules in order: none -> spinner; text -> text; else the element.
    void listItemDataTrailing()
    {
        UiHarness ui;
        // One row for each case: "none" has no trailing value, "text" has both a text and an
        // element to show that the text wins, "element" has only the element, and "emptyText" has
        // a text of length zero.
        QQuickItem *root = ui.loadInline(header + "\n"
            "Column { property int hits: 0; width: 1280\n"
            "  ListItemData { objectName: \"none\"; width: parent.width; title: \"Scale\"; subtitle: \"AA:BB\"; iconCode: \"\\ue63e\"\n"
            "    callBack: function() { parent.hits++ } }\n"
            "  ListItemData { objectName: \"text\"; width: parent.width; title: \"Version\"; trailingText: \"1.2.0\"\n"
            "    trailingElement: Component { Text { text: \"hidden\" } } }\n"
            "  ListItemData { objectName: \"element\"; width: parent.width; title: \"Home\"; rowHeight: 90\n"
            "    trailingElement: Component { Text { objectName: \"lock\"; text: \"\\ue897\"; font.family: \"Material Icons\"; font.pixelSize: 28 } } }\n"
            "  ListItemData { objectName: \"emptyText\"; width: parent.width; title: \"Blank\"; trailingText: \"\" }\n"
            "}");
        QVERIFY(root);
        // The rows use the same names for their parts, so each lookup starts at its own row. The
        // result is null when a part is missing, and callers use it unchecked; parts that do not
        // apply must therefore exist and be hidden, not be absent.
        auto inner = [](QQuickItem *row, const char *name) {
            return row->findChild<QQuickItem *>(QString::fromLatin1(name));
        };
        QQuickItem *none = ui.find(QStringLiteral("none"));
        QCOMPARE(none->height(), 130.0); // 120 + the 10-unit gap
        QVERIFY(inner(none, "listItemDataSpinner")->isVisible());
        QCOMPARE(inner(none, "listItemDataSpinner")->size(), QSizeF(28, 28));
        QVERIFY(!inner(none, "listItemDataTrailingText")->isVisible());
        QVERIFY(inner(none, "listItemDataSubtitle")->isVisible());
        QCOMPARE(inner(none, "listItemDataSubtitle")->property("font").value<QFont>().pixelSize(), 15);
        QCOMPARE(inner(none, "listItemDataTitle")->property("font").value<QFont>().pixelSize(), 25);

        QQuickItem *text = ui.find(QStringLiteral("text"));
        QVERIFY(!inner(text, "listItemDataSpinner")->isVisible());
        QQuickItem *trailing = inner(text, "listItemDataTrailingText");
        QVERIFY(trailing->isVisible());
        QCOMPARE(trailing->property("text").toString(), QStringLiteral("1.2.0"));
        QCOMPARE(trailing->property("font").value<QFont>().pixelSize(), 20);
        QCOMPARE(trailing->property("font").value<QFont>().weight(), QFont::DemiBold);
        QCOMPARE(colorProp(trailing), QColor::fromRgba(0xFF626262));
        QVERIFY(!inner(text, "listItemDataTrailingElement")->isVisible());

        QQuickItem *element = ui.find(QStringLiteral("element"));
        // The row height of 90 given in the QML plus the same 10-unit gap.
        QCOMPARE(element->height(), 100.0);
        QVERIFY(!inner(element, "listItemDataSpinner")->isVisible());
        QVERIFY(!inner(element, "listItemDataTrailingText")->isVisible());
        // The element comes from a Component and may be created after the row, so this waits. The
        // null check has to come first, because find() returns null until then.
        QTRY_VERIFY(ui.find(QStringLiteral("lock")) && ui.find(QStringLiteral("lock"))->isVisible());

        // An empty text is still a text: no spinner.
        QVERIFY(!inner(ui.find(QStringLiteral("emptyText")), "listItemDataSpinner")->isVisible());

        ui.screenshot(QStringLiteral("controls_listItemData"));

        // Busy but with an action: still tappable. Without an action: disabled.
        UiHarness::tap(none);
        QCOMPARE(root->property("hits").toInt(), 1);
        // The row "text" has no callBack, so its body does not take input.
        QVERIFY(!inner(text, "listItemDataBody")->isEnabled());
    }

    // A long title or trailing value never overlaps the other: a value too long to stand
    // beside the title goes under it (two lines at most, elided), a short one stays beside it.
    void listItemDataLongValues_data()
    {
        // "below" says whether the value moves under the title; the other two say whether each
        // text is shown uncut. Only the value's length decides on moving: a long title beside
        // "2.4.1" is itself elided and the value stays where it is.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("below");
        QTest::addColumn<bool>("titleWhole");
        QTest::addColumn<bool>("valueWhole");
        const QString version = QStringLiteral("2.14.0-rc3+build.20261215.g1a2b3c4d");
        const QString longTitle = QStringLiteral("Qell Scale QS-3 Pro with a name its owner made very long indeed");
        QString huge;
        // Twelve copies of 35 characters and a space make 432 characters, far more than two lines
        // of this narrow row can hold, so the value must be elided even under the title.
        for (int i = 0; i < 12; ++i)
            huge += version + QLatin1Char(' ');
        QTest::newRow("short both") << "Tavik Service" << "2.4.1" << false << true << true;
        QTest::newRow("long value") << "Tavik Service" << version << true << true << true;
        QTest::newRow("long title") << longTitle << "2.4.1" << false << false << true;
        QTest::newRow("long both") << longTitle << version << true << false << true;
        QTest::newRow("value beyond two lines") << "Tavik Service" << huge << true << true << false;
    }
    void listItemDataLongValues()
    {
        QFETCH(QString, title);
        QFETCH(QString, value);
        QFETCH(bool, below);
        QFETCH(bool, titleWhole);
        QFETCH(bool, valueWhole);
        // A window 400 wide instead of the usual 1280 leaves too little room for the long value
        // beside the title.
        UiHarness ui(QSize(400, 300));
        QVERIFY(ui.loadInline(header + "Column { width: 352\n"
                              "  ListItemData { objectName: \"row\"; width: parent.width; iconCode: \"\\ue8bf\"; fontSize: 20 }\n"
                              "}"));
        QQuickItem *row = ui.find(QStringLiteral("row"));
        // Set on the finished row, so the texts need no QML quoting and the layout has to follow a
        // change. The grab after these lines is thrown away: it makes the window lay out and
        // render a frame, so that the sizes and line counts read below belong to the new texts.
        row->setProperty("title", title);
        row->setProperty("trailingText", value);
        (void)ui.window()->grabWindow();
        QQuickItem *titleText = row->findChild<QQuickItem *>(QStringLiteral("listItemDataTitle"));
        QQuickItem *valueText = row->findChild<QQuickItem *>(QStringLiteral("listItemDataTrailingText"));
        // A text item can be wider than what it draws, and the empty part may lie under the value
        // without harm. The smaller of the two widths is used: an item 300 wide with 120 of
        // content counts as 120.
        const QRectF titleBox = titleText->mapRectToScene(
            QRectF(0, 0, qMin(titleText->width(), titleText->property("contentWidth").toReal()), titleText->height()));
        const QRectF valueBox = valueText->mapRectToScene(QRectF(0, 0, valueText->width(), valueText->height()));
        // Uses rowHeight and not the item's height, which also includes the gap after the row. A
        // value reaching into the gap would otherwise pass as being inside.
        const QRectF rowBox = row->mapRectToScene(QRectF(0, 0, row->width(), row->property("rowHeight").toReal()));
        QCOMPARE(row->property("trailingBelow").toBool(), below);
        // Boxes that only touch at an edge do not intersect, so a value placed directly under the
        // title passes. The message prints both boxes, since the failure alone would not show
        // where they met.
        QVERIFY2(!titleBox.intersects(valueBox), qPrintable(QStringLiteral("title %1,%2 %3x%4, value %5,%6 %7x%8")
                                                                 .arg(titleBox.x()).arg(titleBox.y())
                                                                 .arg(titleBox.width()).arg(titleBox.height())
                                                                 .arg(valueBox.x()).arg(valueBox.y())
                                                                 .arg(valueBox.width()).arg(valueBox.height())));
        QVERIFY(rowBox.contains(valueBox));
        QVERIFY(rowBox.contains(titleBox));
        QVERIFY(valueText->property("lineCount").toInt() <= 2);
        QCOMPARE(!titleText->property("truncated").toBool(), titleWhole);
        QCOMPARE(!valueText->property("truncated").toBool(), valueWhole);
        // Each data row gets a picture of its own, with the spaces of its tag replaced: "long
        // value" ends in "long_value".
        ui.screenshot(QStringLiteral("controls_listItemData_long_") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    }

    void statusListSingleRow()
    {
        UiHarness ui;
        // A row is a pair of pairs: first is the title, second.first the icon and second.second
        // the value shown at the right.
        QQuickItem *root = ui.loadInline(header + "\n"
            "Item { property int hits: 0\n"
            "  StatusList { objectName: \"list\"; anchors.fill: parent\n"
            "    rows: [ { first: \"Status\", second: { first: \"\\ue63e\", second: \"Connected\" } } ] }\n"
            "  MouseArea { anchors.fill: parent; z: -1; onClicked: parent.hits++ }\n"
            "}");
        QVERIFY(root);
        QQuickItem *list = ui.find(QStringLiteral("list"));
        // The rows may be made after the list itself, so the count is waited for before they are
        // looked up.
        QTRY_COMPARE(list->property("count").toInt(), 1);
        QQuickItem *row = ui.find(QStringLiteral("statusRow0"));
        QVERIFY(row);
        QVERIFY(!ui.find(QStringLiteral("statusRow1")));
        auto inner = [row](const char *name) { return row->findChild<QQuickItem *>(QString::fromLatin1(name)); };
        QCOMPARE(inner("listItemDataTitle")->property("text").toString(), QStringLiteral("Status"));
        QCOMPARE(inner("listItemDataTrailingText")->property("text").toString(), QStringLiteral("Connected"));
        QVERIFY(inner("listItemDataTrailingText")->isVisible());
        QVERIFY(!inner("listItemDataSpinner")->isVisible());
        // Here the C++ compiler decodes the escape, so the comparison is with the character
        // itself, while the QML text above carries the escape with a doubled backslash.
        QCOMPARE(inner("listItemDataIcon")->property("text").toString(), QStringLiteral("\ue63e"));
        // Trailing text sits at the right of the row.
        QQuickItem *value = inner("listItemDataTrailingText");
        // The value's right edge must lie beyond x = 1220, which leaves at most 60 units for the
        // margins.
        QVERIFY(value->mapToScene(QPointF(value->width(), 0)).x() > 1280 - 60);

        QVERIFY(!inner("listItemDataBody")->isEnabled());
        // A status row without an action must not look pressed. The property is read while the
        // button is down, as after the release it would be false anyway, and the release then
        // leaves no button held for later events.
        QVERIFY(!row->property("pressed").toBool());
        QTest::mousePress(row->window(), Qt::LeftButton, {}, row->mapToScene(QPointF(100, 60)).toPoint());
        QVERIFY(!row->property("pressed").toBool());
        QTest::mouseRelease(row->window(), Qt::LeftButton, {}, row->mapToScene(QPointF(100, 60)).toPoint());
        ui.screenshot(QStringLiteral("controls_statusList"));
    }

    void statusListValuesOfAnyType()
    {
        UiHarness ui;
        QVERIFY(ui.loadInline(header + "\n"
            "StatusList { rows: [ { first: \"Signal\", second: { first: \"\\ue63e\", second: 72 } },\n"
            "                     { first: \"Secure\", second: { first: \"\\ue897\", second: true } },\n"
            "                     { first: \"Gateway\", second: { first: \"\\ue897\" } },\n"
            "                     { first: \"DNS\", second: { first: \"\\ue897\", second: null } },\n"
            "                     { first: \"Speed\", second: { first: \"\\ue897\", second: 2.5 } },\n"
            "                     { first: \"Bands\", second: { first: \"\\ue897\", second: [\"2.4\", 5, null] } } ] }"));
        // Index 5 is the last of the six rows. The loop below uses the results of find()
        // unchecked, so it must not start before the rows are there.
        QTRY_VERIFY(ui.find(QStringLiteral("statusRow5")));
        QStringList texts;
        for (const char *name : {"statusRow0", "statusRow1", "statusRow2", "statusRow3", "statusRow4", "statusRow5"})
            texts << ui.find(QString::fromLatin1(name))
                         ->findChild<QQuickItem *>(QStringLiteral("listItemDataTrailingText"))
                         ->property("text")
                         .toString();
        // An absent value reads "null", as it prints everywhere else in the system.
        QCOMPARE(texts, (QStringList{QStringLiteral("72"), QStringLiteral("true"), QStringLiteral("null"),
                                     QStringLiteral("null"), QStringLiteral("2.5"), QStringLiteral("[2.4, 5, null]")}));
    }

    void betterAlertDialog()
    {
        UiHarness ui;
        // closeOnContinue lets one dialog be tried both ways: first its continue action leaves it
        // open, later the same action closes it.
        QQuickItem *root = ui.loadInline(header + "\n"
            "Item { id: page; property int continues: 0; property int closes: 0; property bool closeOnContinue: false\n"
            "  BetterAlertDialog { id: dialog; objectName: \"dialog\"; title: \"Step on Scale\"; iconCode: \"\\ue88e\"\n"
            "    message: \"Please step on the scale barefoot.\"\n"
            "    continueAction: function() { page.continues++; if (page.closeOnContinue) dialog.close() }\n"
            "    closedAction: function() { page.closes++ } }\n"
            "}");
        QVERIFY(root);
        // A popup is a QObject but not a QQuickItem, so ui.find() cannot return the dialog itself,
        // only the items inside it. It is looked up among the root's children instead.
        QObject *dialog = root->findChild<QObject *>(QStringLiteral("dialog"));
        QMetaObject::invokeMethod(dialog, "open");
        // "opened" turns true only when the opening transition has ended, so the sizes and
        // positions below are final.
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("width").toReal(), 1280 * 0.4);
        QCOMPARE(dialog->property("height").toReal(), 800 * 0.4);
        QQuickItem *title = ui.find(QStringLiteral("betterAlertDialogTitle"));
        QCOMPARE(colorProp(title), QColor::fromRgba(0xFF0EA8E2));
        QCOMPARE(colorProp(ui.find(QStringLiteral("betterAlertDialogIcon"))), QColor::fromRgba(0xFF0EA8E2));
        QVERIFY(title->property("font").value<QFont>().bold());
        QCOMPARE(colorProp(ui.find(QStringLiteral("betterAlertDialogMessage"))), QColor(Qt::white));
        QQuickItem *cont = ui.find(QStringLiteral("betterAlertDialogContinue"));
        QCOMPARE(cont->property("text").toString(), QStringLiteral("Continue"));
        QCOMPARE(cont->width(), 140.0);
        QCOMPARE(colorProp(cont), QColor::fromRgba(0xFF0EA8E2));
        // Bottom right of the dialog (within its padding).
        const QPointF br = cont->mapToScene(QPointF(cont->width(), cont->height()));
        // The dialog is 512 by 320 and centred in 1280 by 800, so its corner is at (640 + 256, 400
        // + 160) = (896, 560). The button's corner may be up to 30 units from it.
        QVERIFY(qAbs(br.x() - (640 + 256)) <= 30 && qAbs(br.y() - (400 + 160)) <= 30);
        ui.screenshot(QStringLiteral("controls_betterAlertDialog"));

        // Outside taps (and Escape) do nothing.
        UiHarness::tapAt(ui.window(), QPointF(20, 20));
        QTest::keyClick(ui.window(), Qt::Key_Escape);
        QVERIFY(dialog->property("opened").toBool());

        // Continue runs its action and leaves the dialog open.
        UiHarness::tap(cont);
        QCOMPARE(root->property("continues").toInt(), 1);
        QVERIFY(dialog->property("opened").toBool()); // would turn false as closing starts
        QCOMPARE(root->property("closes").toInt(), 0);

        // The caller closes it from the action: the closed action runs once.
        root->setProperty("closeOnContinue", true);
        UiHarness::tap(cont);
        // Closing runs a transition, so this waits until the dialog is gone before the closed
        // action is counted.
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(root->property("continues").toInt(), 2);
        QCOMPARE(root->property("closes").toInt(), 1);
        // Closing a dialog that is already closed must not run the closed action again. Events are
        // processed first, so that a second run that was merely queued would be counted too.
        QMetaObject::invokeMethod(dialog, "close");
        QCoreApplication::processEvents();
        QCOMPARE(root->property("closes").toInt(), 1);
    }

    void alertDialogClosesOnOutsideTap()
    {
        UiHarness ui;
        // "Keep" adds 10 and "Forget" adds 1, so the sum tells which handler ran: 10 after the
        // first tap and 11 at the end. Only "Forget" calls close().
        QQuickItem *root = ui.loadInline(header + "\n"
            "Item { id: page; property int forgets: 0; property int closes: 0\n"
            "  AlertDialog { id: dialog; objectName: \"dialog\"; title: \"Forget network?\"; message: \"Home\"\n"
            "    closedAction: function() { page.closes++ }\n"
            "    actions: [\n"
            "      SimpleButton { objectName: \"keep\"; label: \"Keep\"; callBack: function() { page.forgets += 10 } },\n"
            "      SimpleButton { objectName: \"forget\"; label: \"Forget\"; callBack: function() { page.forgets++; dialog.close() } }\n"
            "    ] }\n"
            "}");
        QVERIFY(root);
        QObject *dialog = root->findChild<QObject *>(QStringLiteral("dialog"));
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(ui.find(QStringLiteral("alertDialogTitle"))->property("text").toString(), QStringLiteral("Forget network?"));
        ui.screenshot(QStringLiteral("controls_alertDialog"));

        // A button whose handler does not close leaves the dialog open.
        ui.tap(QStringLiteral("keep"));
        QCOMPARE(root->property("forgets").toInt(), 10);
        QVERIFY(dialog->property("opened").toBool());

        UiHarness::tapAt(ui.window(), QPointF(20, 20));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // The closed action runs however the dialog was closed, here by the outside tap and later
        // from the button's handler, which makes 2.
        QCOMPARE(root->property("closes").toInt(), 1);

        // Shown again, closed by its own button: once more.
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        ui.tap(QStringLiteral("forget"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(root->property("forgets").toInt(), 11);
        QCOMPARE(root->property("closes").toInt(), 2);
    }

    // The dialog sizes itself from its texts: the widths Wi-Fi's Forget asks with settle at once,
    // without a binding loop, and no text is cut or overlaps the next, also when a title wider
    // than the dialog's cap wraps.
    void alertDialogSizesFromItsTexts_data()
    {
        // The names run from short to 32 characters, the longest a Wi-Fi network name can be. The
        // last two rows have the same length, but the wide letter W makes the last title much
        // wider, enough to wrap.
        QTest::addColumn<QString>("ssid");
        QTest::newRow("short") << QStringLiteral("Home");
        QTest::newRow("demo's network") << QStringLiteral("Kestrel Home");
        QTest::newRow("mid") << QStringLiteral("Harbourview-5G");
        QTest::newRow("longest") << QStringLiteral("Kestrel-Harbourview-Guest-5GHz-X");
        QTest::newRow("wider than the cap") << QString(32, QLatin1Char('W'));
    }
    void alertDialogSizesFromItsTexts()
    {
        QFETCH(QString, ssid);
        // Must come before the QML is loaded, as a binding loop is only a printed warning and
        // could appear while the dialog is created. From here to the end of this test function
        // such a warning is a failure.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop")));
        UiHarness ui;
        // The name is passed as an initial property, so the bindings see it when they are first
        // evaluated and the dialog does not start out sized for an empty name.
        QQuickItem *root = ui.loadInline(header + "\n"
            "Item { id: page; property string ssid: \"\"\n"
            "  AlertDialog { id: dialog; objectName: \"dialog\"; title: \"Remove \" + page.ssid\n"
            "    message: \"Are you sure you want to forget \" + page.ssid\n"
            "    actions: [ SimpleButton { label: \"Forget\"; fontSize: 19; fontWeight: Font.Normal } ] }\n"
            "}", {{QStringLiteral("ssid"), ssid}});
        QVERIFY(root);
        QObject *dialog = root->findChild<QObject *>(QStringLiteral("dialog"));
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        const qreal width = dialog->property("width").toReal();
        // The upper limit is 0.6 of the window's width, 1280 * 0.6 = 768; the lower one keeps a
        // short name such as "Home" from making a narrow dialog.
        QVERIFY(width >= 360 && width <= 1280 * 0.6);
        for (const char *name : {"alertDialogTitle", "alertDialogMessage"}) {
            QQuickItem *text = ui.find(QString::fromLatin1(name));
            QVERIFY2(!text->property("truncated").toBool(), name);
        }
        // Title, message and buttons stacked inside the dialog, however many lines each took.
        auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        auto rect = [&ui, &sceneRect](const char *name) { return sceneRect(ui.find(QString::fromLatin1(name))); };
        // The dialog is no item and has no scene mapping, so its background item stands for its
        // outline.
        const QRectF box = sceneRect(dialog->property("background").value<QQuickItem *>());
        const QRectF title = rect("alertDialogTitle");
        const QRectF message = rect("alertDialogMessage");
        const QRectF actions = rect("alertDialogActions");
        // Each part must end before the next begins; equal edges are accepted. Together the
        // comparisons form a chain from the top of the box to its bottom, so no part can stick out
        // above or below.
        QVERIFY(title.top() >= box.top() && title.bottom() <= message.top());
        QVERIFY(message.bottom() <= actions.top() && actions.bottom() <= box.bottom());
        QVERIFY(title.right() <= box.right() && message.right() <= box.right());
        if (ssid.size() == 32)
            ui.screenshot(QStringLiteral("controls_alertDialogWrapped"));
    }

    void loadingItemsCentred()
    {
        UiHarness ui;
        QVERIFY(ui.loadInline(header + "Item { LoadingItems { anchors.fill: parent } }"));
        QQuickItem *spin = ui.find(QStringLiteral("loadingItemsSpinner"));
        QCOMPARE(spin->size(), QSizeF(100, 100));
        QCOMPARE(spin->property("strokeWidth").toReal(), 8.0);
        // The middle of the 100-unit spinner must fall on the middle of the window: 1280 / 2 and
        // 800 / 2.
        QCOMPARE(spin->mapToScene(QPointF(50, 50)), QPointF(640, 400));
        ui.screenshot(QStringLiteral("controls_loadingItems"));
    }

    void messageBar()
    {
        UiHarness ui;
        QQuickItem *root = ui.loadInline(header + "Item { MessageBarHost {} }");
        QVERIFY(root);
        QObject *host = root->findChild<QObject *>(QStringLiteral("messageBarHost"));
        QVERIFY(host);
        // The items are looked up again on every use, so no pointer is kept to one that might have
        // been replaced. hidden() accepts both a bar that does not exist and one that is not
        // visible.
        auto bar = [&ui] { return ui.find(QStringLiteral("messageBar")); };
        auto text = [&ui] { return ui.find(QStringLiteral("messageBarText")); };
        auto hidden = [&bar] { return !bar() || !bar()->isVisible(); };

        // Shown through the shared object and not through the host, which has to pick it up by
        // itself. A duration of 60000 ms is far longer than the checks take, so the bar cannot
        // expire between them.
        TransientMessages::instance().show(QStringLiteral("Connection failed"), 60000);
        QTRY_VERIFY(bar() && bar()->isVisible());
        QCOMPARE(text()->property("text").toString(), QStringLiteral("Connection failed"));
        QCOMPARE(colorProp(text()), QColor(Qt::white));
        // Along the bottom edge, full width.
        QTRY_COMPARE(bar()->mapToScene(QPointF(0, bar()->height())), QPointF(0, 800));
        QCOMPARE(bar()->width(), 1280.0);
        // The colour matches only when the bar is fully opaque, so this also waits for the end of
        // a fade. The point (5, 5) is near the corner, away from the text.
        QTRY_COMPARE(pixelOf(bar(), QPointF(5, 5)), QColor::fromRgba(0xFF323232));
        ui.screenshot(QStringLiteral("controls_messageBar"));

        // A newer message replaces the shown one and brings its own duration.
        TransientMessages::instance().show(QStringLiteral("Second"), 300);
        // Read without waiting: the new text must be in place when show() returns. The bar then
        // has to hide within the few seconds QTRY_VERIFY waits, which it could not do if the
        // earlier 60000 ms still applied.
        QCOMPARE(text()->property("text").toString(), QStringLiteral("Second"));
        QTRY_VERIFY(hidden());

        // Swiping down dismisses it; a tap or a short pull does not.
        TransientMessages::instance().show(QStringLiteral("Swipe me"), 60000);
        QTRY_VERIFY(!hidden());
        QTRY_COMPARE(pixelOf(bar(), QPointF(5, 5)), QColor::fromRgba(0xFF323232));
        // Visible, opaque and marked as shown: the gestures below start only when all three hold,
        // so that none of them falls into the opening.
        QTRY_VERIFY(host->property("shown").toBool());
        QQuickWindow *w = ui.window();
        QPoint p = bar()->mapToScene(QPointF(600, 10)).toPoint();
        UiHarness::tapAt(w, p);
        // A pull of four steps of 4 units, 16 in all. The moves are offsets from p, which stays
        // unchanged so that the real swipe starts from the same spot.
        QTest::mousePress(w, Qt::LeftButton, {}, p);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(w, p + QPoint(0, 4 * i));
        QTest::mouseRelease(w, Qt::LeftButton, {}, p + QPoint(0, 16));
        // Closing would clear "shown" at once, before the fade.
        QVERIFY(host->property("shown").toBool());
        QTest::mousePress(w, Qt::LeftButton, {}, p);
        // Five steps of 8 units, 40 in all, and this one dismisses. The distance needed therefore
        // lies above 16 and is at most 40. With a message of 60000 ms the bar cannot have hidden
        // by itself instead.
        for (int i = 0; i < 5; ++i) {
            p.ry() += 8;
            QTest::mouseMove(w, p);
        }
        QTest::mouseRelease(w, Qt::LeftButton, {}, p);
        QTRY_VERIFY(hidden());

        // The default duration is four seconds.
        QSignalSpy requested(&TransientMessages::instance(), &TransientMessages::messageRequested);
        TransientMessages::instance().show(QStringLiteral("Default"));
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.at(0).at(1).toInt(), 4000);
        QTRY_VERIFY(!hidden());
    }

    // An error text from another program can be a whole traceback: the bar keeps to three
    // lines, the last one elided.
    void messageBarKeepsToThreeLines_data()
    {
        QTest::addColumn<QString>("message");
        QStringList lines;
        for (int i = 0; i < 40; ++i)
            lines.append(QStringLiteral("  File \"/usr/lib/tavik/conn.py\", line %1, in pair").arg(i));
        // The same forty lines joined in two ways: with line breaks, where the lines themselves
        // are too many, and with spaces, where a single line has to wrap. Both must end at the
        // same limit.
        QTest::newRow("many lines") << lines.join(QLatin1Char('\n'));
        QTest::newRow("one long line") << lines.join(QLatin1Char(' '));
    }
    void messageBarKeepsToThreeLines()
    {
        QFETCH(QString, message);
        UiHarness ui;
        QVERIFY(ui.loadInline(header + "Item { MessageBarHost {} }"));
        TransientMessages::instance().show(message, 60000);
        QQuickItem *text = nullptr;
        // find() also returns hidden items, so visibility is asked for too. The assignment inside
        // the condition leaves the last item found in "text" for the checks below.
        QTRY_VERIFY((text = ui.find(QStringLiteral("messageBarText"))) && text->isVisible());
        (void)ui.window()->grabWindow();
        QCOMPARE(text->property("lineCount").toInt(), 3);
        QVERIFY(text->property("truncated").toBool());
        QQuickItem *bar = ui.find(QStringLiteral("messageBar"));
        // Three lines of up to 30 units and 40 for the space around them: 130 at most.
        QVERIFY2(bar->height() <= 3 * 30 + 40, qPrintable(QString::number(bar->height())));
        QTRY_COMPARE(bar->mapToScene(QPointF(0, bar->height())).y(), 800.0);
        QTRY_COMPARE(pixelOf(bar, QPointF(5, 5)), QColor::fromRgba(0xFF323232));
        ui.screenshot(QStringLiteral("controls_messageBar_long_") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    }

    void rootNavigatesAndHostsMessages()
    {
        // Declared before the harness and so destroyed after it: the shell root lives entirely
        // under the fresh data home and cannot read or write the preferences of whoever runs the
        // test.
        ScopedDataHome home;
        UiHarness ui;
        // From here on find() searches the root window. ui.window() stays null in this test, as
        // the harness makes its own window only for items loaded with loadInline() or loadType().
        QQuickWindow *window = ui.loadRoot();
        QVERIFY(window);
        QQuickItem *stack = ui.find(QStringLiteral("pageStack"));
        QVERIFY(stack);
        // Made with the harness's engine, the one that runs the root, so that the page can join
        // its scene.
        QQmlComponent page(&ui.engine());
        page.setData("import QtQuick\nRectangle { objectName: \"nextPage\"; color: \"#FF0EA8E2\" }",
                     QUrl(QStringLiteral("qrc:/tests/page.qml")));
        QVariant pushed;
        // A QML function is called by name, and its untyped parameters and result are all
        // QVariant; with other argument types the call would not be matched and would return
        // false. The second argument is an empty QVariant, which QML sees as undefined.
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToNextScreen", Q_RETURN_ARG(QVariant, pushed),
                                          Q_ARG(QVariant, QVariant::fromValue(&page)), Q_ARG(QVariant, QVariant())));
        // The home screen and the pushed page make 2. The depth may change before the transition
        // has ended, so the stack is then waited for until it is no longer busy.
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QTRY_VERIFY(!stack->property("busy").toBool());
        QQuickItem *next = ui.find(QStringLiteral("nextPage"));
        QVERIFY(next);
        // The page sets no size of its own, so the full 1280 by 800 comes from the stack.
        QCOMPARE(next->size(), QSizeF(1280, 800));
        QVERIFY(ui.find(QStringLiteral("homeScreen"))); // the page below stays alive

        // The test adds no message host here: the shell's root has to bring its own and show it
        // above the pages.
        TransientMessages::instance().show(QStringLiteral("Hello"), 60000);
        QTRY_VERIFY(ui.find(QStringLiteral("messageBar")) && ui.find(QStringLiteral("messageBar"))->isVisible());
        QTRY_COMPARE(pixelOf(ui.find(QStringLiteral("messageBar")), QPointF(5, 5)), QColor::fromRgba(0xFF323232));
        ui.screenshot(QStringLiteral("controls_rootWithMessage"));
    }
};

// Makes a main() that creates the application object and runs the private slots in the order they
// are declared. The include after it is needed because the Q_OBJECT class is defined in a source
// file, so its moc output has to be compiled together with it.
QTEST_MAIN(TestControls)
#include "test_controls.moc"
