# SPDX-License-Identifier: GPL-3.0-or-later
list(APPEND TAVIK_CPP_SOURCES
  src/bus/SystemBus.cpp src/bus/SystemBus.h
  src/bus/BusCall.cpp src/bus/BusCall.h
  src/bus/DBusValues.cpp src/bus/DBusValues.h
  src/bus/ServiceOwner.cpp src/bus/ServiceOwner.h
  src/bus/HeldSignals.h
  src/bus/SignalSource.cpp src/bus/SignalSource.h
  src/bus/ConnectivityRecords.cpp src/bus/ConnectivityRecords.h
  src/bus/ComTavikConnectivityManager.cpp src/bus/ComTavikConnectivityManager.h
)
list(APPEND TAVIK_CPP_SOURCES
  src/bus/Login1Client.cpp src/bus/Login1Client.h
)
