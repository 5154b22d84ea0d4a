# Application assets bundled into the QML module's resources (qrc:/qt/qml/Tavik/assets/...).
list(APPEND TAVIK_RESOURCES
  assets/questions.json
  assets/survey_grading.json
)
