# SPDX-License-Identifier: GPL-3.0-or-later
# Helper programs the fault tests start, kill and starve, and the fuzz targets run for a short
# fixed time with a plain driver (included from tests/CMakeLists.txt). The libFuzzer builds of
# the same targets are made by scripts/fuzz.
qt_add_executable(tavik-pref-writer ${CMAKE_CURRENT_LIST_DIR}/pref_writer.cpp)
target_link_libraries(tavik-pref-writer PRIVATE tavikshell)
add_dependencies(faults_test_preferences_faults tavik-pref-writer)
# The watchdog test runs the shell itself.
target_compile_definitions(faults_test_watchdog PRIVATE TAVIK_SHELL_BINARY="$<TARGET_FILE:tavik-shell>")
add_dependencies(faults_test_watchdog tavik-shell)

file(GLOB fuzz_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/fuzz_*.cpp)
foreach(src ${fuzz_sources})
  get_filename_component(name ${src} NAME_WE)
  qt_add_executable(faults_${name} ${src} ${PROJECT_SOURCE_DIR}/fuzz/StandaloneMain.cpp)
  target_include_directories(faults_${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
  target_link_libraries(faults_${name} PRIVATE tavikshell)
  add_test(NAME faults/${name} COMMAND faults_${name} 15 ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  set_tests_properties(faults/${name} PROPERTIES LABELS faults TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=Europe/Berlin")
endforeach()
