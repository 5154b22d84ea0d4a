// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointingDevice>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <memory>

// Shows QML offscreen for a test: a window of a fixed size holding one item loaded from the
// shell's module, with helpers to find items by objectName, tap them and save screenshots.
class UiHarness
{
public:
    explicit UiHarness(QSize size = QSize(1280, 800));
    ~UiHarness();

    QQmlEngine &engine() { return *m_engine; }
    QQuickWindow *window() const { return m_window.get(); }

    // Loads the whole shell root and waits until its page stack is made; returns its window.
    QQuickWindow *loadRoot();
    // Loads a QML text (with "import Tavik" available) into the harness window, filling it.
    QQuickItem *loadInline(const QByteArray &qml, const QVariantMap &properties = {});
    // Loads a type of the Tavik module by name into the harness window, filling it.
    QQuickItem *loadType(const QString &typeName, const QVariantMap &properties = {});

    // Finds an item anywhere in the current window's scene (popups and dialogs included).
    QQuickItem *find(const QString &objectName) const;
    // Taps the centre of an item (press and release), as a finger would.
    static void tap(QQuickItem *item);
    // Waits for a visible item of that name, then taps it.
    void tap(const QString &objectName) const;
    static void tapAt(QQuickWindow *window, QPointF scenePos);
    // The touch screen that tests put their fingers on (QTest::touchEvent), one per process.
    static QPointingDevice *touchScreen();

    // Saves a PNG of the current window under the build tree's screenshots folder.
    QString screenshot(const QString &name) const;

private:
    QQuickItem *adopt(QObject *object);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickWindow *m_rootWindow = nullptr;
    QSize m_size;
};
