// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <vector>

class QJSEngine;
class QQmlEngine;

// The parts of the interface that the first frame does not show: the page stack, the message
// bar, the home screen's dialogs, the weighing dialog, the survey, the settings dialog and each
// settings page. Each is a document of its own, loaded by URL (generated/QmlFiles.h) so that it
// compiles on its own: a document that fails to compile (a broken import, a QML module gone)
// costs its part alone. Named as types in the views that open them, they would all load, and
// fail, together, before the home screen's first frame.
//
// The root asks for the compile with prepareAfterFirstFrame(): every part then compiles on the
// QML loader thread behind the first frame, and `ready` turns true when all have finished.
// component() answers at once, compiling on the spot when asked before that. A part that cannot
// be made is printed once, with the reasons; request() is for what the user asked for, and shows
// a message bar saying the part is unavailable.
class Pages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// Every part has finished compiling (or failed for good).
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
public:
    enum Page {
        PageStack, // the root's page stack, which the survey's pages go on
        MessageBar, // the message bar
        WeighInPrompt, // "Step on Scale"
        ProtocolDialogs, // the home screen's protocol monitoring dialogs
        WeighingDialog, // the live weighing dialog
        Survey, // the survey's pages and its starter
        SettingsDialog, // the settings dialog and its menu
        BiosensorPage,
        ScalePage,
        WifiPage,
        PowerPage,
        AboutPage,
    };
    Q_ENUM(Page)

    explicit Pages(QQmlEngine *engine);
    static Pages *create(QQmlEngine *engine, QJSEngine *) { return new Pages(engine); }

    static QList<Page> all();
    static QUrl urlOf(Page page);
    /// What the message bar says when page cannot be made.
    static QString unavailableText(Page page);

    /// Once window has drawn its next frame, compiles every part on the QML loader thread.
    Q_INVOKABLE void prepareAfterFirstFrame(QQuickWindow *window);
    /// The component of page, compiled now if it has not been yet; null when it cannot be made.
    Q_INVOKABLE QQmlComponent *component(Pages::Page page);
    /// As component(), for something the user asked for: when page cannot be made, the message
    /// bar says so.
    Q_INVOKABLE QQmlComponent *request(Pages::Page page);

    bool isReady() const { return m_ready; }

Q_SIGNALS:
    void readyChanged();

private:
    // One per document; two parts may share one (the biosensor and scale pages).
    struct Unit {
        QUrl url;
        QQmlComponent *component = nullptr;
        bool done = false;
        bool failed = false;
    };

    Unit *unitOf(Page page);
    void compile(Unit &unit);
    void settle(Unit &unit);
    void updateReady();

    QQmlEngine *m_engine;
    std::vector<Unit> m_units;
    bool m_preparing = false;
    bool m_ready = false;
};
