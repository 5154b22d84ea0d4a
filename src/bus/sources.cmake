list(APPEND TAVIK_CPP_SOURCES
  src/bus/SystemBus.cpp src/bus/SystemBus.h
)
