// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>

class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;

// Start-up pieces shared by the executable, the tests and the benchmarks.
namespace Shell {

// Makes the on-screen keyboard the input method, unless QT_IM_MODULE says otherwise. The
// platform plugin loads it as the application is made, so call before QGuiApplication exists.
void chooseInputMethod();

// Names the application, makes US English the default locale and chooses Qt Quick Controls'
// Basic style. The style goes through the environment: QQuickStyle is Qt Quick Controls'
// library, and calling it would load and relocate that library and its templates before
// main(), while nothing the first frame shows uses them. Call once the application exists and
// before the engine does.
void setUpApplication();

// Installs the data-directory lookup and the preference store, in that order.
void registerPlugins();

// Follows changes of the host's time zone (/etc/localtime) for the life of the process.
void followTimeZone();

// Registers the shell's fonts: the bundled Azeret Mono and the system's Material Icons and Noto
// Color Emoji. Missing files are reported, not fatal. Runs on any thread once the application
// exists (start() runs it on one of its own, before the root exists: a font registered once
// texts are shown makes every window lay out all of its texts again with fresh font engines).
void loadFonts();

// Prepares an engine to load the shell's QML module from its resources.
void prepareEngine(QQmlEngine &engine);

// The root view of the shell.
QUrl rootUrl();

// Creates the root view in engine once the NetworkManager mirror has loaded (or found
// NetworkManager absent), so that every network read afterwards answers at once. Until then the
// root is compiled on the QML loader thread while the fonts load on a thread of their own. Under
// systemd it feeds the watchdog from the start and reports ready after the first frame; after
// that frame the root compiles the later pages (Pages). A root that cannot be made is printed
// in one line and ends the event loop with 1, never reported ready. Once a minute it returns
// free memory (returnFreeMemory).
void start(QQmlApplicationEngine &engine);

// Gives back what the window's renderer and the heap keep and no longer use. Pages, dialogs and
// surveys free their memory when they close, but the renderer's caches and glibc's arenas keep
// the most they ever held.
void returnFreeMemory(QQuickWindow *window);

} // namespace Shell
