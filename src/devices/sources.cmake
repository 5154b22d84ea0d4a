# SPDX-License-Identifier: GPL-3.0-or-later
list(APPEND TAVIK_CPP_SOURCES
  src/devices/StatusState.h
  src/devices/DeviceStatus.cpp src/devices/DeviceStatus.h
)
