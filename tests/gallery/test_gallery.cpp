// Renders every screen of the shell at 1280 x 800 into docs/screenshots (or $TAVIK_GALLERY_DIR),
// against the same simulated services and Wi-Fi neighbourhood as the demo. One function per
// screen: it sets up what the screen needs, waits until it is on screen and saves it.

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

// The shell on a fresh data home, as a user would find it after start.
struct Screen
{
    ScopedDataHome home;
    UiHarness ui;
    QQuickWindow *window = nullptr;
};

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

    // Waits until the item is visible and the page stack has finished its transition.
    static bool settled(Screen &screen, const QString &objectName)
    {
        QQuickItem *item = screen.ui.find(objectName);
        QQuickItem *stack = screen.ui.find(QStringLiteral("pageStack"));
        return item && item->isVisible() && item->opacity() == 1.0 && (!stack || !stack->property("busy").toBool());
    }

    void save(Screen &screen, const QString &name)
    {
        const QString path = m_outDir + QLatin1Char('/') + name + QStringLiteral(".png");
        const QImage image = screen.window->grabWindow();
        QCOMPARE(image.size(), QSize(1280, 800));
        QVERIFY2(image.save(path), qPrintable(path));
    }

    // Instants relative to now, as the preference file stores them.
    static qint64 inSeconds(int seconds) { return instantAfterSeconds(seconds); }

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

    // Home, nothing due: every tile is off.
    void homeTilesOff()
    {
        auto screen = openShell({{QStringLiteral("measure_weight_at"), inSeconds(3600)},
                                 {QStringLiteral("survey_at"), inSeconds(3600)}});
        QVERIFY(screen);
        QTRY_VERIFY(settled(*screen, QStringLiteral("homeScreen")));
        save(*screen, QStringLiteral("home-tiles-off"));
    }

    // Home with the weigh-in and the survey due: their tiles are lit.
    void homeTilesOn()
    {
        auto screen = openShell({{QStringLiteral("measure_weight_at"), inSeconds(-5)},
                                 {QStringLiteral("survey_at"), inSeconds(-5)}});
        QVERIFY(screen);
        QTRY_VERIFY(settled(*screen, QStringLiteral("homeScreen")));
        save(*screen, QStringLiteral("home-tiles-on"));
    }
};

QTEST_MAIN(Gallery)
#include "test_gallery.moc"
