# Files of this feature folder are appended to TAVIK_CPP_SOURCES, TAVIK_QML_FILES and TAVIK_RESOURCES here.
