// SPDX-License-Identifier: GPL-3.0-or-later
// What the shell does once, after its first frame, under the threaded render loop (run by
// run-with-xvfb: xcb on Xvfb, as eglfs draws on the device). There frameSwapped comes from the
// render thread and each swap queues one call to the GUI thread, so a GUI thread busy while
// frames swap finds several calls waiting: the work must still run once. Also what it does to
// the window now and then: giving the renderer's caches back.
#include "NotifySocket.h"
#include "TestEnv.h"
#include "app/Pages.h"
#include "app/Shell.h"
#include "core/NextFrame.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// Holds the GUI thread, from window's next synchronisation on, until the render thread has
// swapped `frames` frames, as a GUI thread busy at start-up does while the render thread goes on
// drawing. The frames after the first are asked for from the render thread, which needs no
// synchronisation with the GUI thread for them. onRelease runs on the GUI thread once they have
// swapped, before the calls they queued.
class GuiThreadHold : public QObject
{
public:
    GuiThreadHold(QQuickWindow *window, int frames)
        : m_frames(frames)
        , m_extra(frames - 1)
    {
        connect(window, &QQuickWindow::afterSynchronizing, this, [this] {
            if (m_posted.exchange(true))
                return;
            // Posted while the GUI thread waits for this synchronisation: before the swap.
            QMetaObject::invokeMethod(this, [this] {
                m_timedOut = !m_swapped.tryAcquire(1, 20000);
                if (onRelease)
                    onRelease();
                m_done = true;
            }, Qt::QueuedConnection);
        }, Qt::DirectConnection);
        connect(window, &QQuickWindow::afterRendering, this, [this, window] {
            if (m_posted && m_extra.fetch_sub(1) > 0)
                window->update();
        }, Qt::DirectConnection);
        connect(window, &QQuickWindow::frameSwapped, this, [this] {
            if (m_posted && ++m_swaps == m_frames)
                m_swapped.release();
        }, Qt::DirectConnection);
    }

    bool isDone() const { return m_done; }
    bool timedOut() const { return m_timedOut; }
    std::function<void()> onRelease;

private:
    const int m_frames;
    std::atomic<int> m_extra;
    std::atomic<int> m_swaps{0};
    std::atomic<bool> m_posted{false};
    QSemaphore m_swapped;
    bool m_done = false;
    bool m_timedOut = false;
};

// Application fonts registered from Noto Color Emoji so far.
int emojiFonts()
{
    int count = 0;
    for (int id = 0; id < 256; ++id)
        count += QFontDatabase::applicationFontFamilies(id).contains(QStringLiteral("Noto Color Emoji")) ? 1 : 0;
    return count;
}

// The objects made as children of an object from now on.
class ChildWatch : public QObject
{
public:
    explicit ChildWatch(QObject *watched) { watched->installEventFilter(this); }
    QList<QPointer<QObject>> children;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded)
            children << QPointer<QObject>(static_cast<QChildEvent *>(event)->child());
        return false;
    }
};

} // namespace

class TestFirstFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QQuickWindow window;
        window.resize(320, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::atomic<int> swaps{0};
        std::atomic<bool> onRenderThread{false};
        QThread *gui = QThread::currentThread();
        connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
            onRenderThread = QThread::currentThread() != gui;
            ++swaps;
        }, Qt::DirectConnection);
        window.update();
        QTRY_VERIFY(swaps > 0);
        QVERIFY2(onRenderThread, "frames are swapped on the GUI thread: this is not the threaded render loop");
    }

    void afterNextFrameRunsOnce_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("three frames queued") << false;
        QTest::newRow("cancelled with the frames queued") << true;
    }

    void afterNextFrameRunsOnce()
    {
        QFETCH(bool, cancel);
        QQuickWindow window;
        window.resize(320, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        GuiThreadHold hold(&window, 3);
        QObject context;
        int runs = 0;
        const QMetaObject::Connection pending = afterNextFrame(&window, &context, [&runs] { ++runs; });
        if (cancel)
            hold.onRelease = [&pending] { QObject::disconnect(pending); };
        QTRY_VERIFY_WITH_TIMEOUT(hold.isDone(), 30000);
        QVERIFY(!hold.timedOut());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(runs, cancel ? 0 : 1);
        QVERIFY(!pending);
    }

    // The shell's own start, with its GUI thread held while its first frames swap: READY=1 goes
    // to the notify socket once, the emoji font is registered once and before the root exists
    // (a font registered later makes the window lay out every text again), and each later page
    // is compiled once.
    void startsOnce()
    {
        ScopedDataHome home;
        QTemporaryDir dir;
        const QString socketPath = dir.filePath(QStringLiteral("notify"));
        NotifySocket socket(socketPath);
        QVERIFY(socket.isBound());
        qputenv("NOTIFY_SOCKET", QFile::encodeName(socketPath));
        qunsetenv("WATCHDOG_USEC");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(dir.filePath(QStringLiteral("no-bus"))));
        if (!QFile::exists(QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf")))
            QSKIP("Noto Color Emoji is not installed (scripts/install-deps installs it)");
        const int emojiBefore = emojiFonts();

        QQmlApplicationEngine engine;
        Shell::prepareEngine(engine);
        // The module's types are registered at its first import.
        QQmlComponent importer(&engine);
        importer.setData("import QtQml\nimport Tavik\nQtObject {}\n", QUrl(QStringLiteral("qrc:/tests/importer.qml")));
        Pages *pages = engine.singletonInstance<Pages *>(qmlTypeId("Tavik", 1, 0, "Pages"));
        QVERIFY(pages);
        ChildWatch made(pages);
        std::unique_ptr<GuiThreadHold> hold;
        int fontChangesAfterRoot = 0;
        QObject fontWatch;
        connect(&engine, &QQmlApplicationEngine::objectCreated, this, [&hold, &fontWatch, &fontChangesAfterRoot](QObject *root) {
            if (auto *window = qobject_cast<QQuickWindow *>(root))
                hold = std::make_unique<GuiThreadHold>(window, 3);
            QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, &fontWatch, [&fontChangesAfterRoot] { ++fontChangesAfterRoot; });
        }, Qt::DirectConnection);
        Shell::registerPlugins();
        Shell::start(engine);

        QTRY_VERIFY_WITH_TIMEOUT(hold && hold->isDone(), 30000);
        QVERIFY(!hold->timedOut());
        QList<QByteArray> received;
        QTRY_VERIFY_WITH_TIMEOUT((received += socket.take()).contains("READY=1"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(pages->isReady(), 20000);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        received += socket.take();
        QCOMPARE(received.count("READY=1"), 1);
        QCOMPARE(emojiFonts() - emojiBefore, 1);
        QCOMPARE(fontChangesAfterRoot, 0);

        // One component per document, made once and kept.
        QSet<QUrl> documents;
        for (Pages::Page page : Pages::all())
            documents << Pages::urlOf(page);
        QSet<QUrl> compiled;
        for (const QPointer<QObject> &child : std::as_const(made.children)) {
            auto *component = qobject_cast<QQmlComponent *>(child.data());
            QVERIFY2(component, "a component that Pages made is gone");
            QVERIFY2(!compiled.contains(component->url()), qPrintable(component->url().toString()));
            compiled << component->url();
        }
        QCOMPARE(compiled, documents);
        qunsetenv("NOTIFY_SOCKET");
    }

    // The memory the shell returns once a minute includes the renderer's buffers and pipelines:
    // the frames after it draw the same screen, and follow its changes.
    void drawsTheSameAfterReturningMemory()
    {
        QQmlApplicationEngine engine;
        engine.loadData(
            "import QtQuick\n"
            "Window {\n"
            "    width: 320; height: 200; visible: true; color: \"#20303a\"\n"
            "    property alias tileColour: tile.color\n"
            "    Rectangle {\n"
            "        id: tile\n"
            "        x: 10; y: 10; width: 140; height: 140; radius: 20\n"
            "        color: \"#2e7d32\"; border.width: 3; border.color: \"white\"\n"
            "        layer.enabled: true\n"
            "        Text { anchors.centerIn: parent; text: \"Weigh In\"; color: \"white\"; font.pixelSize: 22; font.bold: true }\n"
            "    }\n"
            "    Item {\n"
            "        x: 170; y: 10; width: 140; height: 140; clip: true\n"
            "        Rectangle {\n"
            "            anchors.centerIn: parent; width: 180; height: 60; rotation: 30\n"
            "            gradient: Gradient { GradientStop { position: 0; color: \"orange\" } GradientStop { position: 1; color: \"navy\" } }\n"
            "        }\n"
            "    }\n"
            "    Text { x: 10; y: 160; text: \"12:34\"; color: \"white\"; font.pixelSize: 30 }\n"
            "}\n");
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        const QImage before = window->grabWindow();
        QVERIFY(!before.isNull());
        for (int round = 0; round < 2; ++round) {
            Shell::returnFreeMemory(window);
            QCOMPARE(window->grabWindow(), before);
        }
        Shell::returnFreeMemory(window);
        window->setProperty("tileColour", QColor(Qt::red));
        const QImage changed = window->grabWindow();
        QCOMPARE(changed.pixelColor(80, 25), QColor(Qt::red));
        QCOMPARE(changed.copy(170, 0, 150, 200), before.copy(170, 0, 150, 200));
    }
};

QTEST_MAIN(TestFirstFrame)
#include "test_first_frame.moc"
