list(APPEND TAVIK_CPP_SOURCES
  src/survey/Question.cpp src/survey/Question.h
  src/survey/SurveyController.cpp src/survey/SurveyController.h
  src/survey/SurveyDates.cpp src/survey/SurveyDates.h
)
list(APPEND TAVIK_QML_FILES
)
