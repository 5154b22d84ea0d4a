list(APPEND TAVIK_QML_FILES
  src/home/HomeScreen.qml
)
