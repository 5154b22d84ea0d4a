# Files of this feature folder are appended to TAVIK_CPP_SOURCES, TAVIK_QML_FILES and TAVIK_RESOURCES here.
list(APPEND TAVIK_CPP_SOURCES
  src/controls/QrCodeItem.cpp src/controls/QrCodeItem.h
)
