# SPDX-License-Identifier: GPL-3.0-or-later
list(APPEND TAVIK_CPP_SOURCES
  src/core/DateFormats.cpp src/core/DateFormats.h
  src/core/Diagnostics.cpp src/core/Diagnostics.h
  src/core/Instants.cpp src/core/Instants.h
  src/core/KeyedListModel.h
  src/core/NextFrame.cpp src/core/NextFrame.h
  src/core/Pair.h
  src/core/Preferences.cpp src/core/Preferences.h
  src/core/Reply.h
  src/core/StatusRow.h
  src/core/TimeZones.cpp src/core/TimeZones.h
  src/core/TextForm.cpp src/core/TextForm.h
  src/core/WallClockTimer.cpp src/core/WallClockTimer.h
  src/core/WidgetNavigator.cpp src/core/WidgetNavigator.h
)
