# SPDX-License-Identifier: GPL-3.0-or-later
# The arm64 side of the tests (included from tests/CMakeLists.txt).
if(CMAKE_CROSSCOMPILING)
  # In the cross tree: one start of the shell through the emulator (qemu-aarch64-static), against
  # the demo's services, which stay native. Natively the xvfb and demo tests cover the start.
  add_test(NAME integration/start
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check-start.py ${PROJECT_SOURCE_DIR}
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:tavik-shell>)
  set_tests_properties(integration/start PROPERTIES
    LABELS integration
    TIMEOUT ${TAVIK_TEST_TIMEOUT_integration}
    SKIP_RETURN_CODE 77)
else()
  # In the native tree: the whole cross build, package check and emulated runs (label arm64,
  # not in the default run: the cross build alone takes most of an hour on two busy cores).
  add_test(NAME arm64/cross COMMAND ${PROJECT_SOURCE_DIR}/scripts/cross-arm64)
  set_tests_properties(arm64/cross PROPERTIES
    LABELS arm64
    TIMEOUT 7200
    RUN_SERIAL ON)
endif()
