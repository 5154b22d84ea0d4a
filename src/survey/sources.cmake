# SPDX-License-Identifier: GPL-3.0-or-later
list(APPEND TAVIK_CPP_SOURCES
  src/survey/Question.cpp src/survey/Question.h
  src/survey/ResponseScreenState.cpp src/survey/ResponseScreenState.h
  src/survey/SurveyController.cpp src/survey/SurveyController.h
  src/survey/SurveyDates.cpp src/survey/SurveyDates.h
  src/survey/SurveyGrading.cpp src/survey/SurveyGrading.h
  src/survey/SurveyStarterState.cpp src/survey/SurveyStarterState.h
  src/survey/ThankYouScreenState.cpp src/survey/ThankYouScreenState.h
)
list(APPEND TAVIK_QML_FILES
  src/survey/ChoiceButton.qml
  src/survey/QuestionScreen.qml
  src/survey/ResponseScreen.qml
  src/survey/SurveyFlow.qml
  src/survey/SurveyNavButton.qml
  src/survey/SurveyStarter.qml
  src/survey/ThankYouScreen.qml
)
