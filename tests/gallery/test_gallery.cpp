// SPDX-License-Identifier: GPL-3.0-or-later
// Renders every screen of the shell at 1280 x 800 into docs/screenshots (or $TAVIK_GALLERY_DIR),
// against the same simulated services and Wi-Fi neighbourhood as the demo. One function (or one
// table row) per screen: it sets up what the screen needs, walks there as a user would (by the
// labels on screen), waits until the screen has settled and saves it. A screen that cannot be
// reached fails the run, naming what is missing.

#include "BusFixture.h"
#include "TestEnv.h"
#include "UiHarness.h"
#include "core/Instants.h"
#include "devices/StatusState.h"
#include "network/NetworkManagerClient.h"
#include "survey/SurveyController.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QtTest>
#include <memory>

namespace {

const QString kConnectivity = QStringLiteral("com.Tavik.Connectivity.Manager");
const QString kConnectivityPath = QStringLiteral("/com/Tavik/Connectivity/Manager");

// The shell on a fresh data home, as a user would find it after start.
struct Screen
{
    ScopedDataHome home;
    UiHarness ui;
    QQuickWindow *window = nullptr;
};

// Visible items in the window, popups included.
void collectVisible(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item || !item->isVisible())
        return;
    out.append(item);
    for (QQuickItem *child : item->childItems())
        collectVisible(child, out);
}

qreal effectiveOpacity(const QQuickItem *item)
{
    qreal opacity = 1.0;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

// Instants relative to now, as the preference file stores them.
qint64 inSeconds(int seconds)
{
    return instantAfterSeconds(seconds);
}

} // namespace

class Gallery : public QObject
{
    Q_OBJECT

    BusFixture m_bus;
    QString m_outDir;

    // Starts the shell root on a data home whose preference file holds prefs (none if empty).
    std::unique_ptr<Screen> openShell(const QJsonObject &prefs = {})
    {
        auto screen = std::make_unique<Screen>();
        if (!prefs.isEmpty()) {
            QFile file(screen->home.preferencesFile());
            if (!QDir().mkpath(QFileInfo(file).absolutePath()) || !file.open(QIODevice::WriteOnly))
                return nullptr;
            file.write(QJsonDocument(prefs).toJson());
        }
        screen->window = screen->ui.loadRoot();
        if (!screen->window)
            return nullptr;
        return screen;
    }

    // The visible item showing exactly this text (a label, a heading, a button's text).
    static QQuickItem *findText(Screen &screen, const QString &text)
    {
        QList<QQuickItem *> items;
        collectVisible(screen.window->contentItem(), items);
        for (QQuickItem *item : std::as_const(items)) {
            const QVariant value = item->property("text");
            if (value.isValid() && value.toString() == text && effectiveOpacity(item) > 0.0)
                return item;
        }
        return nullptr;
    }

    // A property of a named object anywhere under the window (page states included); invalid
    // when there is no such object.
    static QVariant propertyOf(Screen &screen, const QString &objectName, const char *name)
    {
        QObject *object = screen.window->findChild<QObject *>(objectName);
        return object ? object->property(name) : QVariant();
    }

    // The home screen has read the stored instants (expected tile and protocol flags) and the
    // status bar has heard from the watch and the scale.
    static bool homeReady(Screen &screen, const QVariantMap &expected = {})
    {
        if (!settled(screen, QStringLiteral("homeScreen")))
            return false;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QVariant value = propertyOf(screen, QStringLiteral("homeScreenState"), it.key().toLatin1().constData());
            if (value.isValid() && value != it.value())
                return false;
        }
        for (const char *device : {"watchStatus", "scaleStatus"}) {
            const QVariant look = propertyOf(screen, QStringLiteral("statusBarState"), device);
            if (look.isValid() && look.toInt() == int(StatusState::Warning))
                return false;
        }
        return true;
    }

    // Shown, fully faded in, and no page transition running: neither the main page stack's
    // nor one of a stack the item sits in (the settings dialog slides its pages in).
    static bool settled(Screen &screen, QQuickItem *item)
    {
        if (!item || !item->isVisible() || !qFuzzyCompare(effectiveOpacity(item), 1.0))
            return false;
        QQuickItem *stack = screen.ui.find(QStringLiteral("pageStack"));
        if (stack && stack->property("busy").toBool())
            return false;
        for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
            if (up->inherits("QQuickStackView") && up->property("busy").toBool())
                return false;
        }
        return true;
    }
    static bool settled(Screen &screen, const QString &objectName)
    {
        return settled(screen, screen.ui.find(objectName));
    }

    // Taps the label a user would tap; false (after waiting a little) when it is not there.
    static bool tapText(Screen &screen, const QString &text, int timeoutMs = 5000)
    {
        QQuickItem *item = nullptr;
        QDeadlineTimer deadline(timeoutMs);
        while (!(item = findText(screen, text)) && !deadline.hasExpired())
            QTest::qWait(50);
        // A lit tile pulses: any opacity will take the tap once the page stands still.
        auto ready = [&screen, item] {
            QQuickItem *stack = screen.ui.find(QStringLiteral("pageStack"));
            return effectiveOpacity(item) > 0.0 && (!stack || !stack->property("busy").toBool());
        };
        while (item && !ready() && !deadline.hasExpired())
            QTest::qWait(50);
        if (!item || !ready())
            return false;
        UiHarness::tap(item);
        return true;
    }

    void save(Screen &screen, const QString &name)
    {
        const QString path = m_outDir + QLatin1Char('/') + name + QStringLiteral(".png");
        const QImage image = screen.window->grabWindow();
        QCOMPARE(image.size(), QSize(1280, 800));
        QVERIFY2(image.save(path), qPrintable(path));
    }

    // Opens the settings from the home screen's gear; the menu, if it exists yet.
    std::unique_ptr<Screen> openSettings()
    {
        auto screen = openShell({{QStringLiteral("measure_weight_at"), inSeconds(3600)},
                                 {QStringLiteral("survey_at"), inSeconds(3600)}});
        if (!screen)
            return nullptr;
        QDeadlineTimer deadline(10000);
        while (!homeReady(*screen) && !deadline.hasExpired())
            QTest::qWait(50);
        QQuickItem *gear = screen->ui.find(QStringLiteral("settingsButton"));
        if (!gear)
            return nullptr;
        UiHarness::tap(gear);
        deadline = QDeadlineTimer(5000);
        while (!settled(*screen, QStringLiteral("settingsMenu")) && !deadline.hasExpired())
            QTest::qWait(50);
        return settled(*screen, QStringLiteral("settingsMenu")) ? std::move(screen) : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_outDir = qEnvironmentVariable("TAVIK_GALLERY_DIR", QStringLiteral(TAVIK_SOURCE_DIR "/docs/screenshots"));
        QVERIFY(QDir().mkpath(m_outDir));

        QVERIFY(m_bus.start());
        QVERIFY(m_bus.startNetworkManager());
        QProcess wifi;
        wifi.setProcessChannelMode(QProcess::MergedChannels);
        wifi.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TAVIK_SOURCE_DIR "/demo/wifi-environment.py")});
        QVERIFY(wifi.waitForFinished(20000));
        QVERIFY2(wifi.exitCode() == 0, wifi.readAll().constData());
        QVERIFY(m_bus.startLogind());
        QVERIFY(m_bus.startSim(QStringLiteral(R"({"scale_paired": true, "biosensor_paired": true, "period": 0.5})")));

        bool loaded = false;
        nmClient().connectToDaemon(this, [&loaded] { loaded = true; });
        QTRY_VERIFY_WITH_TIMEOUT(loaded, 10000);
    }

    // The home screen's looks, set up through the stored due instants.
    void home_data()
    {
        QTest::addColumn<QJsonObject>("prefs");
        QTest::addColumn<QVariantMap>("expected");
        const QString weigh = QStringLiteral("measure_weight_at");
        const QString survey = QStringLiteral("survey_at");
        const QString protocol = QStringLiteral("protocol_till");
        // Nothing due, no monitoring period: the protocol tile is inactive.
        QTest::newRow("home-tiles-off") << QJsonObject{{weigh, inSeconds(3600)}, {survey, inSeconds(3600)}}
                                        << QVariantMap{{"surveyActive", false}, {"weighInActive", false}};
        QTest::newRow("home-tiles-on") << QJsonObject{{weigh, inSeconds(-5)}, {survey, inSeconds(-5)}}
                                       << QVariantMap{{"surveyActive", true}, {"weighInActive", true}};
        QTest::newRow("home-protocol-active")
            << QJsonObject{{weigh, inSeconds(3600)}, {survey, inSeconds(3600)}, {protocol, inSeconds(140)}}
            << QVariantMap{{"protocolRunning", true}};
        QTest::newRow("home-protocol-pending")
            << QJsonObject{{weigh, inSeconds(3600)}, {survey, inSeconds(3600)}, {protocol, 0}}
            << QVariantMap{{"protocolPending", true}};
    }
    void home()
    {
        QFETCH(QJsonObject, prefs);
        QFETCH(QVariantMap, expected);
        auto screen = openShell(prefs);
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(homeReady(*screen, expected), 10000);
        save(*screen, QString::fromLatin1(QTest::currentDataTag()));
    }

    // "Weigh In" tapped: the prompt to step on the scale.
    void stepOnScale()
    {
        auto screen = openShell({{QStringLiteral("measure_weight_at"), inSeconds(-5)}});
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(homeReady(*screen, {{"weighInActive", true}}), 10000);
        QVERIFY2(tapText(*screen, QStringLiteral("Weigh In"), 2000), "no \"Weigh In\" tile");
        // A dialog is open once its enter transition has run.
        QTRY_VERIFY(propertyOf(*screen, QStringLiteral("stepOnScaleDialog"), "opened").toBool());
        save(*screen, QStringLiteral("weigh-step-on-scale"));
    }

    // A weighing played by the simulator, saved in each of the dialog's three modes.
    void weighingDialog()
    {
        auto screen = openShell({{QStringLiteral("measure_weight_at"), inSeconds(3600)}});
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(homeReady(*screen), 10000);
        QVERIFY2(screen->ui.find(QStringLiteral("statusBar")), "no status bar to open the weighing dialog");
        const QDBusMessage reply = m_bus.call(kConnectivity, kConnectivityPath, QStringLiteral("com.Tavik.Connectivity.Simulator"),
                                              QStringLiteral("StartWeighing"), {78.4, 1u});
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        const std::pair<const char *, const char *> modes[] = {{"Measuring", "weigh-measuring"},
                                                               {"Invalid Contact", "weigh-invalid-contact"},
                                                               {"Reading Complete", "weigh-complete"}};
        for (const auto &[heading, name] : modes) {
            QTRY_VERIFY_WITH_TIMEOUT(settled(*screen, findText(*screen, QString::fromLatin1(heading))), 15000);
            save(*screen, QString::fromLatin1(name));
        }
    }

    // A regular survey walked to its end as a user would: the question page, a response page
    // of each layout (text-only: three columns; emoji: five), the monitoring offer and the
    // thank-you page. The opening answer is "Okay" (the third), which leads on to more
    // questions and to the offer; every later answer is the first option.
    void survey()
    {
        // A fixed coin, so that the walk is the same on every run.
        SurveyController::instance().setFairBit([] { return true; });
        auto screen = openShell({{QStringLiteral("measure_weight_at"), inSeconds(3600)},
                                 {QStringLiteral("survey_at"), inSeconds(-5)}});
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(homeReady(*screen, {{"surveyActive", true}}), 10000);
        // In a window made right after another, the first tap is at times not delivered: tap
        // again until the first question comes.
        for (int attempt = 0; attempt < 3 && !settled(*screen, QStringLiteral("questionScreen")); ++attempt) {
            QVERIFY(tapText(*screen, QStringLiteral("Survey"), 2000));
            (void)QTest::qWaitFor([&screen] { return settled(*screen, QStringLiteral("questionScreen")); }, 2000);
        }
        QVERIFY(settled(*screen, QStringLiteral("questionScreen")));

        QSet<QString> saved;
        bool firstResponse = true;
        auto saveOnce = [&](const QString &name) {
            if (!saved.contains(name)) {
                save(*screen, name);
                saved.insert(name);
            }
        };
        // The page on top: the offer stands over the response page that asked for it.
        auto current = [&screen]() -> QString {
            for (const QString &name : {QStringLiteral("thankYouScreen"), QStringLiteral("wtachDialogTitle"),
                                        QStringLiteral("responseScreen"), QStringLiteral("questionScreen")}) {
                if (settled(*screen, name))
                    return name;
            }
            return {};
        };
        for (int step = 0; step < 200 && !saved.contains(QStringLiteral("survey-thank-you")); ++step) {
            QString page;
            QTRY_VERIFY(!(page = current()).isEmpty());
            QVERIFY2(!page.isEmpty(), "the survey stopped on an unknown page");
            if (page == QLatin1String("questionScreen")) {
                saveOnce(QStringLiteral("survey-question"));
                screen->ui.tap(QStringLiteral("questionNext"));
            } else if (page == QLatin1String("responseScreen")) {
                QQuickItem *grid = screen->ui.find(QStringLiteral("choiceGrid"));
                QVERIFY(grid);
                const int columns = grid->property("columns").toInt();
                QQuickItem *choice = screen->ui.find(firstResponse ? QStringLiteral("choice2") : QStringLiteral("choice0"));
                QVERIFY(choice);
                firstResponse = false;
                UiHarness::tap(choice);
                QTRY_VERIFY(choice->property("selected").toBool());
                saveOnce(columns == 3 ? QStringLiteral("survey-response-text") : QStringLiteral("survey-response-emoji"));
                screen->ui.tap(QStringLiteral("responseNext"));
            } else if (page == QLatin1String("wtachDialogTitle")) {
                saveOnce(QStringLiteral("survey-monitoring-offer"));
                screen->ui.tap(QStringLiteral("wtachDialogLater"));
            } else {
                saveOnce(QStringLiteral("survey-thank-you"));
            }
            // The page just tapped goes; wait for it to leave before looking again.
            QTRY_VERIFY(current() != page || page == QLatin1String("thankYouScreen"));
        }
        QVERIFY(saved.contains(QStringLiteral("survey-thank-you")));
    }

    void settingsMenu()
    {
        auto screen = openSettings();
        QVERIFY2(screen, "no settings menu");
        save(*screen, QStringLiteral("settings-menu"));
    }

    // Each settings page, reached from the menu by its label.
    void settingsPage_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("filled");   // an item that shows the services have answered
        QTest::newRow("settings-biosensor") << "Biosensor" << "devicesWidget" << "pairedCard";
        QTest::newRow("settings-scale") << "Scale" << "devicesWidget" << "pairedCard";
        QTest::newRow("settings-wifi-connected") << "Wifi" << "wifiWidget" << "statusRow2";
        QTest::newRow("settings-power") << "Power" << "powerWidget" << "";
        QTest::newRow("settings-about") << "About" << "aboutWidget" << "aboutCloudMark";
    }
    void settingsPage()
    {
        QFETCH(QString, entry);
        QFETCH(QString, page);
        QFETCH(QString, filled);
        auto screen = openSettings();
        QVERIFY2(screen, "no settings menu");
        QVERIFY2(tapText(*screen, entry), qPrintable(entry));
        QDeadlineTimer deadline(5000);
        while (!settled(*screen, page) && !deadline.hasExpired())
            QTest::qWait(50);
        QVERIFY2(settled(*screen, page), qPrintable(QStringLiteral("no page \"%1\"").arg(page)));
        if (!filled.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(settled(*screen, filled), 10000);
        save(*screen, QString::fromLatin1(QTest::currentDataTag()));
    }

    // The About page's cloud row, once its mark shows, asks for the passcode; the right one
    // (the factory passcode, as the demo ships) opens the QR dialog.
    void passcodeAndQr()
    {
        auto screen = openSettings();
        QVERIFY(screen);
        QVERIFY(tapText(*screen, QStringLiteral("About")));
        QTRY_VERIFY(settled(*screen, QStringLiteral("aboutWidget")));
        QTRY_VERIFY_WITH_TIMEOUT(settled(*screen, QStringLiteral("aboutCloudMark")), 8000);
        screen->ui.tap(QStringLiteral("aboutCloud"));
        QTRY_VERIFY(propertyOf(*screen, QStringLiteral("passcodePage"), "opened").toBool());
        for (QChar digit : QStringLiteral("731"))
            screen->ui.tap(QStringLiteral("passcodeKey") + digit);
        save(*screen, QStringLiteral("settings-passcode"));
        for (QChar digit : QStringLiteral("852"))
            screen->ui.tap(QStringLiteral("passcodeKey") + digit);
        QTRY_VERIFY(propertyOf(*screen, QStringLiteral("qrDialog"), "opened").toBool());
        QTRY_VERIFY(!propertyOf(*screen, QStringLiteral("passcodePage"), "visible").toBool());
        save(*screen, QStringLiteral("settings-qr"));
    }

    // "Disconnect" in the connected view leads to the lists; a secured network tapped there
    // asks for its password.
    void passwordSheet()
    {
        auto screen = openSettings();
        QVERIFY(screen);
        QVERIFY(tapText(*screen, QStringLiteral("Wifi")));
        QTRY_VERIFY(settled(*screen, QStringLiteral("wifiWidget")));
        QTRY_VERIFY_WITH_TIMEOUT(settled(*screen, QStringLiteral("wifiDisconnect")), 10000);
        screen->ui.tap(QStringLiteral("wifiDisconnect"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(*screen, QStringLiteral("wifiAvailableRow0")), 10000);
        save(*screen, QStringLiteral("settings-wifi"));
        QVERIFY(tapText(*screen, QStringLiteral("Harbourview-5G"), 10000));
        QTRY_VERIFY(propertyOf(*screen, QStringLiteral("wifiPassSheet"), "opened").toBool());
        save(*screen, QStringLiteral("settings-wifi-password"));

        // The demo's password joins: the connected view follows.
        QTRY_VERIFY(screen->ui.find(QStringLiteral("wifiPassField"))->hasActiveFocus());
        for (const QChar c : QStringLiteral("kestrel-demo"))
            QTest::keyClick(screen->window, c.toLatin1());
        QTRY_COMPARE(propertyOf(*screen, QStringLiteral("wifiPassField"), "text").toString(), QStringLiteral("kestrel-demo"));
        screen->ui.tap(QStringLiteral("wifiPassConnect"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(*screen, QStringLiteral("wifiPairedName")), 10000);
        QCOMPARE(propertyOf(*screen, QStringLiteral("wifiPairedName"), "text").toString(), QStringLiteral("Harbourview-5G"));
    }
};

QTEST_MAIN(Gallery)
#include "test_gallery.moc"
