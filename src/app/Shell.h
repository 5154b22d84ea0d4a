// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>

class QQmlApplicationEngine;
class QQmlEngine;

// Start-up pieces shared by the executable, the tests and the benchmarks.
namespace Shell {

// Installs the data-directory lookup and the preference store, in that order.
void registerPlugins();

// Follows changes of the host's time zone (/etc/localtime) for the life of the process.
void followTimeZone();

// Registers the bundled and system fonts the views use (Azeret Mono, Noto Color Emoji,
// Material Icons). Missing files are reported, not fatal.
void loadFonts();

// Prepares an engine to load the shell's QML module from its resources.
void prepareEngine(QQmlEngine &engine);

// The root view of the shell.
QUrl rootUrl();

// Loads the root view into engine once the NetworkManager mirror has loaded (or found
// NetworkManager absent), so that every network read afterwards answers at once. Under
// systemd it feeds the watchdog from the start and reports ready after the first frame.
void start(QQmlApplicationEngine &engine);

} // namespace Shell
