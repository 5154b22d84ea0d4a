# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: built with cpack from this build tree, then its contents and the validity
# of its unit (and how little its sandbox exposes), bus policy, sysusers file and polkit rule
# are checked in a scratch root.
add_test(NAME integration/package
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/check-package.sh ${PROJECT_BINARY_DIR})
set_tests_properties(integration/package PROPERTIES
  LABELS integration
  TIMEOUT ${TAVIK_TEST_TIMEOUT_integration}
  ENVIRONMENT "LC_ALL=C.UTF-8")

# The unit started in its own sandbox by systemd, in a container booting a Debian 12 root with
# the package installed. Needs root, systemd-container and mmdebstrap; the first run downloads
# the root. Not in the default run (label boot).
add_test(NAME boot/unit
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/boot-unit.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
set_tests_properties(boot/unit PROPERTIES
  LABELS boot
  TIMEOUT 2400
  SKIP_RETURN_CODE 77)

# The demo as a newcomer runs it: no display (VNC and the web page on 127.0.0.1), the services
# on a private bus, the page in a headless Chromium (a click, typing, the message when the demo
# has gone), the printed weighing command, and Ctrl-C leaving nothing behind. Chromium alone
# takes 10 to 25 s to start on a busy machine, hence the longer time-out.
add_test(NAME integration/demo
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/demo/check-demo.py ${PROJECT_SOURCE_DIR} $<TARGET_FILE:tavik-shell>)
set_tests_properties(integration/demo PROPERTIES
  LABELS integration
  TIMEOUT 300
  SKIP_RETURN_CODE 77)
