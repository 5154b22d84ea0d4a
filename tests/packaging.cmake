# The Debian package: built with cpack from this build tree, then its contents and the validity
# of its unit, bus policy, sysusers file and polkit rule are checked in a scratch root.
add_test(NAME integration/package
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/check-package.sh ${PROJECT_BINARY_DIR})
set_tests_properties(integration/package PROPERTIES
  LABELS integration
  TIMEOUT ${TAVIK_TEST_TIMEOUT_integration}
  ENVIRONMENT "LC_ALL=C.UTF-8")
