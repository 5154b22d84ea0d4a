list(APPEND TAVIK_CPP_SOURCES
  src/devices/StatusState.h
)
