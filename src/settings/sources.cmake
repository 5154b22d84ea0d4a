# SPDX-License-Identifier: GPL-3.0-or-later
list(APPEND TAVIK_CPP_SOURCES
  src/settings/AboutWidgetState.cpp src/settings/AboutWidgetState.h
  src/settings/CloudSettings.cpp src/settings/CloudSettings.h
  src/settings/DeviceListModel.cpp src/settings/DeviceListModel.h
  src/settings/DevicesWidgetState.cpp src/settings/DevicesWidgetState.h
  src/settings/PowerWidgetState.cpp src/settings/PowerWidgetState.h
  src/settings/SettingsMenuState.cpp src/settings/SettingsMenuState.h
  src/settings/WifiListModel.cpp src/settings/WifiListModel.h
  src/settings/WifiState.cpp src/settings/WifiState.h
)
list(APPEND TAVIK_QML_FILES
  src/settings/AboutWidget.qml
  src/settings/DevicesWidget.qml
  src/settings/PasscodePage.qml
  src/settings/PowerWidget.qml
  src/settings/QrDialog.qml
  src/settings/Settings.qml
  src/settings/SettingsPopup.qml
  src/settings/SettingsWidget.qml
  src/settings/SwitcherWidget.qml
  src/settings/WifiPassBottomSheet.qml
  src/settings/WifiWidget.qml
)
