list(APPEND TAVIK_CPP_SOURCES
  src/network/NetworkManagerClient.cpp src/network/NetworkManagerClient.h
)
