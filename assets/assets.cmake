# SPDX-License-Identifier: GPL-3.0-or-later
# Application assets bundled into the QML module's resources (qrc:/qt/qml/Tavik/assets/...).
list(APPEND TAVIK_RESOURCES
  assets/images/invalid_contact.png
  assets/questions.json
  assets/survey_grading.json
)
