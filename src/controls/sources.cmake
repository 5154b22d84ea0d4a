# SPDX-License-Identifier: GPL-3.0-or-later
list(APPEND TAVIK_CPP_SOURCES
  src/controls/TransientMessages.cpp src/controls/TransientMessages.h
)
# Pages reach the root's page stack through this singleton.
set_source_files_properties(src/controls/NavigateToNextScreen.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
list(APPEND TAVIK_QML_FILES
  src/controls/AlertDialog.qml
  src/controls/BetterAlertDialog.qml
  src/controls/Fading.qml
  src/controls/ButtonWithLoading.qml
  src/controls/IconButton.qml
  src/controls/ListItemButton.qml
  src/controls/ListItemData.qml
  src/controls/LoadingDots.qml
  src/controls/LoadingItems.qml
  src/controls/MainMenuButton.qml
  src/controls/MessageBarHost.qml
  src/controls/NavigateToNextScreen.qml
  src/controls/PlainText.qml
  src/controls/SimpleButton.qml
  src/controls/SizedLoader.qml
  src/controls/StatusIndicator.qml
  src/controls/StatusList.qml
  src/controls/TapButton.qml
  src/controls/ThinButtonCapsule.qml
)
list(APPEND TAVIK_CPP_SOURCES
  src/controls/Pulse.cpp src/controls/Pulse.h
  src/controls/QrCodeItem.cpp src/controls/QrCodeItem.h
  src/controls/ModalDimmer.cpp src/controls/ModalDimmer.h
  src/controls/TapArea.cpp src/controls/TapArea.h
)
