list(APPEND TAVIK_CPP_SOURCES
  src/home/HomeScreenState.cpp src/home/HomeScreenState.h
  src/home/ProtocolMonitoring.cpp src/home/ProtocolMonitoring.h
)
list(APPEND TAVIK_QML_FILES
  src/home/HomeScreen.qml
)
