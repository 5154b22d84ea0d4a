// Renders every screen of the shell at 1280 x 800 into docs/screenshots (or $TAVIK_GALLERY_DIR),
// against the same simulated services and Wi-Fi neighbourhood as the demo. One function (or one
// table row) per screen: it sets up what the screen needs, walks there as a user would (by the
// labels on screen), waits until the screen has settled and saves it. A screen whose way in
// does not exist yet is skipped, naming what is missing.

#include "BusFixture.h"
#include "TestEnv.h"
#include "UiHarness.h"
#include "core/Instants.h"
#include "network/NetworkManagerClient.h"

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

    // Shown, fully faded in, and no page transition running.
    static bool settled(Screen &screen, QQuickItem *item)
    {
        QQuickItem *stack = screen.ui.find(QStringLiteral("pageStack"));
        return item && item->isVisible() && qFuzzyCompare(effectiveOpacity(item), 1.0)
            && (!stack || !stack->property("busy").toBool());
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
        while (item && !settled(screen, item) && !deadline.hasExpired())
            QTest::qWait(50);
        if (!item || !settled(screen, item))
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
        QDeadlineTimer deadline(5000);
        while (!settled(*screen, QStringLiteral("homeScreen")) && !deadline.hasExpired())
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
        QVERIFY(m_bus.startSim(QStringLiteral(R"({"scale_paired": true, "biosensor_paired": true})")));

        bool loaded = false;
        nmClient().connectToDaemon(this, [&loaded] { loaded = true; });
        QTRY_VERIFY_WITH_TIMEOUT(loaded, 10000);
    }

    // The home screen's looks, set up through the stored due instants.
    void home_data()
    {
        QTest::addColumn<QJsonObject>("prefs");
        const QString weigh = QStringLiteral("measure_weight_at");
        const QString survey = QStringLiteral("survey_at");
        const QString protocol = QStringLiteral("protocol_till");
        // Nothing due, no monitoring period: the protocol tile is inactive.
        QTest::newRow("home-tiles-off") << QJsonObject{{weigh, inSeconds(3600)}, {survey, inSeconds(3600)}};
        QTest::newRow("home-tiles-on") << QJsonObject{{weigh, inSeconds(-5)}, {survey, inSeconds(-5)}};
        QTest::newRow("home-protocol-active")
            << QJsonObject{{weigh, inSeconds(3600)}, {survey, inSeconds(3600)}, {protocol, inSeconds(140)}};
        QTest::newRow("home-protocol-pending")
            << QJsonObject{{weigh, inSeconds(3600)}, {survey, inSeconds(3600)}, {protocol, 0}};
    }
    void home()
    {
        QFETCH(QJsonObject, prefs);
        auto screen = openShell(prefs);
        QVERIFY(screen);
        QTRY_VERIFY(settled(*screen, QStringLiteral("homeScreen")));
        save(*screen, QString::fromLatin1(QTest::currentDataTag()));
    }

    // "Weigh In" tapped: the prompt to step on the scale.
    void stepOnScale()
    {
        auto screen = openShell({{QStringLiteral("measure_weight_at"), inSeconds(-5)}});
        QVERIFY(screen);
        QTRY_VERIFY(settled(*screen, QStringLiteral("homeScreen")));
        if (!tapText(*screen, QStringLiteral("Weigh In"), 2000))
            QSKIP("no \"Weigh In\" tile yet");
        QTRY_VERIFY(findText(*screen, QStringLiteral("Step on Scale")));
        QTRY_VERIFY(settled(*screen, findText(*screen, QStringLiteral("Step on Scale"))));
        save(*screen, QStringLiteral("weigh-step-on-scale"));
    }

    // A weighing played by the simulator, saved in each of the dialog's three modes.
    void weighingDialog()
    {
        auto screen = openShell({{QStringLiteral("measure_weight_at"), inSeconds(3600)}});
        QVERIFY(screen);
        QTRY_VERIFY(settled(*screen, QStringLiteral("homeScreen")));
        if (!screen->ui.find(QStringLiteral("statusBar")))
            QSKIP("no status bar yet to open the weighing dialog");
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

    void settingsMenu()
    {
        auto screen = openSettings();
        if (!screen)
            QSKIP("no settings menu yet");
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
        QTest::newRow("settings-wifi") << "Wifi" << "wifiWidget" << "";
        QTest::newRow("settings-power") << "Power" << "powerWidget" << "";
        QTest::newRow("settings-about") << "About" << "aboutWidget" << "";
    }
    void settingsPage()
    {
        QFETCH(QString, entry);
        QFETCH(QString, page);
        QFETCH(QString, filled);
        auto screen = openSettings();
        if (!screen)
            QSKIP("no settings menu yet");
        QVERIFY2(tapText(*screen, entry), qPrintable(entry));
        QDeadlineTimer deadline(5000);
        while (!settled(*screen, page) && !deadline.hasExpired())
            QTest::qWait(50);
        if (!settled(*screen, page))
            QSKIP(qPrintable(QStringLiteral("no page \"%1\" yet").arg(page)));
        if (!filled.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(settled(*screen, filled), 10000);
        save(*screen, QString::fromLatin1(QTest::currentDataTag()));
    }

    // The About page's cloud mark asks for the passcode first.
    void passcodePage()
    {
        auto screen = openSettings();
        if (!screen)
            QSKIP("no settings menu yet");
        QVERIFY(tapText(*screen, QStringLiteral("About")));
        QTRY_VERIFY(settled(*screen, QStringLiteral("aboutWidget")));
        QQuickItem *mark = screen->ui.find(QStringLiteral("aboutCloudMark"));
        if (!mark)
            QSKIP("no cloud mark on the About page yet");
        UiHarness::tap(mark);
        QTRY_VERIFY(settled(*screen, QStringLiteral("passcodePage")));
        save(*screen, QStringLiteral("settings-passcode"));
    }
};

QTEST_MAIN(Gallery)
#include "test_gallery.moc"
