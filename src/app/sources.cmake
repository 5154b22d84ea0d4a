# SPDX-License-Identifier: GPL-3.0-or-later
list(APPEND TAVIK_CPP_SOURCES
  src/app/MyTheme.cpp src/app/MyTheme.h
  src/app/Pages.cpp src/app/Pages.h
  src/app/ServiceNotifier.cpp src/app/ServiceNotifier.h
  src/app/Shell.cpp src/app/Shell.h
)
list(APPEND TAVIK_QML_FILES
  src/app/ShellFrame.qml
  src/app/TavikShell.qml
)
