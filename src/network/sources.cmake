# SPDX-License-Identifier: GPL-3.0-or-later
list(APPEND TAVIK_CPP_SOURCES
  src/network/NetworkManagerClient.cpp src/network/NetworkManagerClient.h
  src/network/NetworkManagerSetting.cpp src/network/NetworkManagerSetting.h
)
