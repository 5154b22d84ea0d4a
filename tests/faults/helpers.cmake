# Helper programs the fault tests start, kill and starve (included from tests/CMakeLists.txt).
qt_add_executable(tavik-pref-writer ${CMAKE_CURRENT_LIST_DIR}/pref_writer.cpp)
target_link_libraries(tavik-pref-writer PRIVATE tavikshell)
add_dependencies(faults_test_preferences_faults tavik-pref-writer)
