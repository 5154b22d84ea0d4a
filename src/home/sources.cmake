# SPDX-License-Identifier: GPL-3.0-or-later
list(APPEND TAVIK_CPP_SOURCES
  src/home/HomeScreenState.cpp src/home/HomeScreenState.h
  src/home/MeasuringWeightState.cpp src/home/MeasuringWeightState.h
  src/home/ProtocolMonitoring.cpp src/home/ProtocolMonitoring.h
  src/home/StatusBarState.cpp src/home/StatusBarState.h
)
list(APPEND TAVIK_QML_FILES
  src/home/HomeScreen.qml
  src/home/MeasuringWeightDialog.qml
  src/home/ProtocolArea.qml
  src/home/ProtocolDialogs.qml
  src/home/StatusBar.qml
  src/home/WeighInDialogs.qml
  src/home/WtachDialog.qml
)
