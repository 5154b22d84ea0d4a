// SPDX-License-Identifier: GPL-3.0-or-later
#include "BusFixture.h"
#include "Candidate.h"
#include "SettingsHost.h"
#include "network/NetworkManagerClient.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFontMetricsF>
#include <QtTest>

using GroupedMap = QMap<QString, QVariantMap>;
// Needed to put the profile map into a QVariant for the AddConnection call in initTestCase().
Q_DECLARE_METATYPE(GroupedMap)

namespace {

const QString kNm = QStringLiteral("org.freedesktop.NetworkManager");
const QString kRoot = QStringLiteral("/org/freedesktop");
const QString kConn = QStringLiteral("com.Tavik.Connectivity.Manager");
const QString kConnPath = QStringLiteral("/com/Tavik/Connectivity/Manager");
const QString kSimIface = QStringLiteral("com.Tavik.Connectivity.Simulator");

// Every text item on screen, popups included.
void collectTexts(QQuickItem *item, QList<QQuickItem *> &out)
{
    // Stops at a hidden or fully transparent item and skips its children too, since they are not
    // drawn either.
    if (!item || !item->isVisible() || item->opacity() == 0)
        return;
    // Compared by class name, because the C++ class behind Text is not part of Qt's public API.
    if (item->inherits("QQuickText"))
        out.append(item);
    for (QQuickItem *child : item->childItems())
        collectTexts(child, out);
}

// Starts at the root item of the window. Popups drawn inside the window hang below it as well, so
// one walk finds them.
QList<QQuickItem *> textsOnScreen(UiHarness &ui)
{
    QList<QQuickItem *> out;
    collectTexts(ui.window()->contentItem(), out);
    return out;
}

// Returns the first text that contains the value, so a longer sentence around it also counts. It
// gives nullptr when there is none, which lets callers poll it inside QTRY_VERIFY.
QQuickItem *textShowing(UiHarness &ui, const QString &value)
{
    for (QQuickItem *text : textsOnScreen(ui))
        if (text->property("text").toString().contains(value))
            return text;
    return nullptr;
}

} // namespace

// Walks the pages that show text from other programs (network names, device names and ids,
// versions, error texts) with values that look like markup, and checks that each is on screen
// letter for letter: tags shown, nothing styled.
class TestOutsideText : public QObject
{
    Q_OBJECT

    BusFixture bus;
    // Path of the mock's Wi-Fi device. It is set in initTestCase() and must be there before
    // addAccessPoint() is called.
    QString wifi;

    QDBusMessage nmMock(const QString &method, const QVariantList &args, const QString &path = kRoot)
    {
        const QDBusMessage reply = bus.mockCall(kNm, path, method, args);
        if (reply.type() != QDBusMessage::ReplyMessage)
            qWarning("%s failed: %s", qPrintable(method), qPrintable(reply.errorMessage()));
        return reply;
    }
    // A failed check here leaves only this helper: the test is marked as failed, but its caller
    // goes on.
    void simCall(const QString &method, const QVariantList &args)
    {
        const QDBusMessage r = bus.call(kConn, kConnPath, kSimIface, method, args);
        QCOMPARE(r.type(), QDBusMessage::ReplyMessage);
    }
    void emitList(const QString &name, const QList<Candidate> &list)
    {
        // The list is wrapped twice on purpose: the inner QVariantList holds the arguments of the
        // signal, here a single `a(ss)`, and the outer QVariant keeps it as one argument of
        // EmitSignal.
        const QDBusMessage r = bus.mockCall(kConn, kConnPath, QStringLiteral("EmitSignal"),
                                            {kConn, name, QStringLiteral("a(ss)"),
                                             QVariant(QVariantList{QVariant::fromValue(list)})});
        QCOMPARE(r.type(), QDBusMessage::ReplyMessage);
    }
    void addAccessPoint(const QString &name, const QString &ssid)
    {
        // The two networks made this way differ in name and SSID alone. Flags of 0 make them open
        // networks.
        nmMock(QStringLiteral("AddAccessPoint"), {wifi, name, ssid, QStringLiteral("11:22:33:44:55:66"), 2u, 2412u,
                                                 54000u, QVariant::fromValue(uchar(70)), 0u});
    }

    // Opens settings entry `entry` (0 Biosensor, 1 Scale, 2 Wi-Fi, 4 About) until `page` shows.
    static void openPage(UiHarness &ui, int entry, const QString &page)
    {
        // A failed check returns from this function and not from the test, so callers have to ask
        // currentTestFailed() before they go on.
        QVERIFY(ui.loadInline(SettingsHost::qml));
        QObject *popup = SettingsHost::findObject(ui, QStringLiteral("settingsPopup"));
        QVERIFY(popup);
        QMetaObject::invokeMethod(popup, "show");
        QTRY_VERIFY(popup->property("opened").toBool());
        const QString name = QStringLiteral("settingsEntry%1").arg(entry);
        QTRY_VERIFY(ui.find(name));
        SettingsHost::settle(ui);
        // In a window made right after another, the first tap on the menu is at times lost.
        for (int i = 0; i < 3 && !ui.find(page); ++i) {
            // At most three taps, each followed by up to a second of waiting. The loop ends as
            // soon as the page exists, so no spare tap lands on the opened page.
            ui.tap(name);
            (void)QTest::qWaitFor([&ui, &page] { return ui.find(page) != nullptr; }, 1000);
        }
        QVERIFY(ui.find(page));
        // The page may exist before it has faded in; the label counts as shown once it is more
        // than half opaque.
        QTRY_VERIFY(ui.find(QStringLiteral("settingsLabel"))->opacity() > 0.5);
    }

    // The value is on screen as written; no text that holds a tag is read as markup.
    static void checkLiteral(UiHarness &ui, const QString &value, const QString &shot)
    {
        QQuickItem *shown = nullptr;
        // The assignment sits inside the polled condition, so `shown` holds the item found by the
        // last try. Pages that fill in late get 8 seconds.
        QTRY_VERIFY2_WITH_TIMEOUT((shown = textShowing(ui, value)), qPrintable(value), 8000);
        SettingsHost::settle(ui);
        // Looks at every text on screen and not just the one searched for, so a second value with
        // tags on the same page is checked too.
        for (QQuickItem *text : textsOnScreen(ui)) {
            if (!text->property("text").toString().contains(QLatin1Char('<')))
                continue;
            // Text defaults to AutoText, which turns to styled text when the content looks like
            // markup. An item that shows such a value therefore has to ask for plain text itself.
            QVERIFY2(text->property("textFormat").toInt() == 0 /* Text.PlainText */,
                     qPrintable(text->objectName() + QStringLiteral(": ") + text->property("text").toString()));
        }
        // Belt and braces: drawn as wide as its letters, tags included (a name too long for
        // its row is elided, and its width says nothing).
        if (!shown->property("truncated").toBool() && shown->property("lineCount").toInt() == 1) {
            // Measures the raw string in the item's own font. Were "<b>Cafe</b>" styled, only 4 of
            // its 11 characters would be drawn and the width would fall far short; the 2 pixels
            // allow for rounding.
            const QFontMetricsF metrics(shown->property("font").value<QFont>());
            const qreal plain = metrics.horizontalAdvance(shown->property("text").toString());
            QVERIFY2(qAbs(shown->property("contentWidth").toReal() - plain) < 2.0,
                     qPrintable(QStringLiteral("%1 drawn %2 wide, plain %3")
                                    .arg(value)
                                    .arg(shown->property("contentWidth").toReal())
                                    .arg(plain)));
        }
        // The picture once the page's fades are over.
        QTRY_VERIFY([shown] {
            // Opacity multiplies down the tree, so every ancestor has to be fully opaque, not just
            // the text itself.
            for (QQuickItem *item = shown; item; item = item->parentItem())
                if (item->opacity() < 1.0)
                    return false;
            return true;
        }());
        ui.screenshot(shot);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Candidate and its list must be registered before emitList() can send them, and
        // GroupedMap before the profile is added.
        qDBusRegisterMetaType<Candidate>();
        qDBusRegisterMetaType<QList<Candidate>>();
        qDBusRegisterMetaType<GroupedMap>();
        QVERIFY(bus.start());
        // The mock runs before nmClient() connects, so the first load already finds a daemon.
        QVERIFY(bus.startNetworkManager());
        bool ready = false;
        QObject context;
        nmClient().connectToDaemon(&context, [&ready] { ready = true; });
        QTRY_VERIFY(ready);
        wifi = bus.addWifiDevice(QStringLiteral("wlan0"));
        QVERIFY(!wifi.isEmpty());
        addAccessPoint(QStringLiteral("bold"), QStringLiteral("<b>Cafe</b>"));
        addAccessPoint(QStringLiteral("red"), QStringLiteral("<font color=red>x</font>"));
        // A profile saved for the red one, with every group the shell's own profiles carry.
        const GroupedMap profile{
            {QStringLiteral("connection"),
             {{QStringLiteral("id"), QStringLiteral("<font color=red>x</font>")},
              {QStringLiteral("type"), QStringLiteral("802-11-wireless")},
              {QStringLiteral("uuid"), QStringLiteral("5f0b4a52-27a5-4a8e-9a53-0d7e2b6f1c11")}}},
            {QStringLiteral("802-11-wireless"),
             {{QStringLiteral("ssid"), QByteArray("<font color=red>x</font>")},
              {QStringLiteral("mode"), QStringLiteral("infrastructure")}}},
            {QStringLiteral("ipv4"), {{QStringLiteral("method"), QStringLiteral("auto")}}},
            {QStringLiteral("ipv6"), {{QStringLiteral("method"), QStringLiteral("auto")}}}};
        // Uses NetworkManager's own AddConnection and not a control call of the mock, so the
        // profile is stored the way a real client would store it. Its SSID is that of the "red"
        // access point.
        const QDBusMessage added = bus.call(kNm, NetworkManagerClient::SettingsPath, NetworkManagerClient::SettingsInterface,
                                            QStringLiteral("AddConnection"), {QVariant::fromValue(profile)});
        QCOMPARE(added.type(), QDBusMessage::ReplyMessage);
        // Waits until the mirror holds the profile and, after it, both access points, so that the
        // pages have their data when they open.
        QTRY_COMPARE(nmClient().settingsConnections().size(), 1);
        QTRY_COMPARE(nmClient().accessPoints(wifi).size(), 2);
        QVERIFY(bus.startSim(QStringLiteral(R"({"period": 0.3, "pair_delay": 0.3})")));
        simCall(QStringLiteral("Pause"), {true});
    }

    // `page` chooses the route taken in literalOnScreen() and the name of the screenshot; `value`
    // is the text to be found there.
    void literalOnScreen_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("value");
        QTest::newRow("Wi-Fi, Available") << "wifiAvailable" << "<b>Cafe</b>";
        QTest::newRow("Wi-Fi, Saved") << "wifiSaved" << "<font color=red>x</font>";
        QTest::newRow("Wi-Fi, forget confirmation") << "wifiForget" << "<font color=red>x</font>";
        QTest::newRow("scale list, name") << "scaleList" << "<b>Qell</b>";
        QTest::newRow("scale list, id") << "scaleList" << "<u>C4:7F</u>";
        QTest::newRow("biosensor list, name") << "biosensorList" << "<font color=red>W1</font>";
        QTest::newRow("About, service version") << "about" << "<b>2.14.0</b>-rc3+build.20261215";
        // Holds an entity as well as tags: `&amp;` must appear as those five characters and not as
        // a single "&".
        QTest::newRow("message bar, error text") << "messageBar" << "RuntimeError: <b>radio</b> &amp; busy";
    }
    // Each branch brings the value onto the screen in its own way, and then all of them meet in
    // checkLiteral(). Every row uses a new UiHarness, while the bus and both mocks are shared, so
    // what one row sets there is still set for the next.
    void literalOnScreen()
    {
        QFETCH(QString, page);
        QFETCH(QString, value);
        UiHarness ui;
        const QString shot = QStringLiteral("outside_text_") + page;
        if (page.startsWith(QLatin1String("wifi"))) {
            openPage(ui, 2, QStringLiteral("wifiWidget"));
            if (QTest::currentTestFailed())
                return;
            // The forget confirmation is reached from the saved list, so both of those rows switch
            // to that segment first.
            if (page != QLatin1String("wifiAvailable")) {
                SettingsHost::settle(ui);
                ui.tap(QStringLiteral("wifiSegmentSaved"));
            }
            if (page == QLatin1String("wifiForget")) {
                QQuickItem *row = nullptr;
                QTRY_VERIFY((row = textShowing(ui, value)));
                SettingsHost::settle(ui);
                // The text found in the saved list is tapped to bring up the question.
                UiHarness::tap(row);
                QTRY_VERIFY(textShowing(ui, QStringLiteral("Are you sure you want to forget ") + value));
                // From here the whole question is searched for. The name alone also stands in the
                // list behind it, and textShowing() could return that one.
                value = QStringLiteral("Are you sure you want to forget ") + value;
            }
        } else if (page == QLatin1String("scaleList") || page == QLatin1String("biosensorList")) {
            const bool scale = page == QLatin1String("scaleList");
            openPage(ui, scale ? 1 : 0, QStringLiteral("devicesWidget"));
            if (QTest::currentTestFailed())
                return;
            // With no device paired, the page can offer the list of available ones, which is sent
            // next.
            simCall(scale ? QStringLiteral("SetScaleHealth") : QStringLiteral("SetBiosensorHealth"),
                    {QVariant::fromValue(scale ? 4u : 6u)}); // unpaired
            // Name and id both hold tags. The row's value names one of them, and the scan in
            // checkLiteral() covers the other.
            emitList(scale ? QStringLiteral("AvailableScales") : QStringLiteral("AvailableBiosensors"),
                     {{scale ? QStringLiteral("<b>Qell</b>") : QStringLiteral("<font color=red>W1</font>"),
                       QStringLiteral("<u>C4:7F</u>")}});
        } else if (page == QLatin1String("about")) {
            // The version is set before the page opens, so the page cannot show an older one
            // first.
            simCall(QStringLiteral("SetVersion"), {value});
            openPage(ui, 4, QStringLiteral("aboutWidget"));
            if (QTest::currentTestFailed())
                return;
        } else if (page == QLatin1String("messageBar")) {
            openPage(ui, 1, QStringLiteral("devicesWidget"));
            if (QTest::currentTestFailed())
                return;
            simCall(QStringLiteral("SetScaleHealth"), {QVariant::fromValue(4u)});
            // The error has to be set before the row is tapped, because the tap starts the pairing
            // that fails with this text.
            simCall(QStringLiteral("SetPairError"), {value});
            emitList(QStringLiteral("AvailableScales"), {{QStringLiteral("Scale"), QStringLiteral("C4:7F:51:0A:12:3B")}});
            QTRY_VERIFY(ui.find(QStringLiteral("deviceRow0")));
            SettingsHost::settle(ui);
            ui.tap(QStringLiteral("deviceRow0"));
            // find() may still return null while the bar is being made, so it is tested before
            // isVisible() is called.
            QTRY_VERIFY(ui.find(QStringLiteral("messageBarText")) && ui.find(QStringLiteral("messageBarText"))->isVisible());
            // Clears the error again, so that pairing does not stay broken in the shared
            // simulator. The message already on screen is what gets checked.
            simCall(QStringLiteral("SetPairError"), {QString()});
        }
        checkLiteral(ui, value, shot);
        if (page == QLatin1String("wifiForget")) {
            // A tap outside dismisses the confirmation without forgetting anything.
            UiHarness::tapAt(ui.window(), QPointF(20, 400));
            // `value` is the full question by now, so the name still showing in the list does not
            // count as the confirmation being open.
            QTRY_VERIFY(!textShowing(ui, value));
        }
        SettingsHost::closeByOutsideTap(ui);
    }
};

// Unlike the mirror tests, this one opens windows and measures fonts, so it needs a full GUI
// application.
QTEST_MAIN(TestOutsideText)
#include "test_outside_text.moc"
