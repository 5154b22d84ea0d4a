# SPDX-License-Identifier: GPL-3.0-or-later
# Tests that run the way the device draws (included from tests/CMakeLists.txt): every
# tests/xvfb/test_*.cpp runs under run-with-xvfb, on Qt's xcb platform with the threaded render
# loop on a private Xvfb display, labelled ui (and xvfb).
file(GLOB xvfb_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp)
foreach(src ${xvfb_tests})
  get_filename_component(name ${src} NAME_WE)
  qt_add_executable(xvfb_${name} ${src})
  target_link_libraries(xvfb_${name} PRIVATE taviktestsupport)
  add_test(NAME xvfb/${name} COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/run-with-xvfb $<TARGET_FILE:xvfb_${name}>)
  set_tests_properties(xvfb/${name} PROPERTIES
    LABELS "ui;xvfb"
    TIMEOUT 180
    ENVIRONMENT "LC_ALL=C.UTF-8;TZ=Europe/Berlin")
endforeach()

# UI tests that also run here, from their own executable: what they drive (fingers, flicks)
# depends on the render loop and the windowing system too.
foreach(name test_touch)
  add_test(NAME xvfb/${name} COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/run-with-xvfb $<TARGET_FILE:ui_${name}>)
  set_tests_properties(xvfb/${name} PROPERTIES
    LABELS "ui;xvfb"
    TIMEOUT 180
    ENVIRONMENT "LC_ALL=C.UTF-8;TZ=Europe/Berlin")
endforeach()
