# SPDX-License-Identifier: GPL-3.0-or-later
# What a device image needs besides the binary (whose install rule sits with its target): the
# bundled fonts, the launcher that picks the display backend, the systemd unit, the system
# user, the bus policy for the connectivity service and the polkit rule for power actions.
# `cpack` turns it into a Debian package. Assets are compiled into the binary's resources.

include(GNUInstallDirs)

# The unit and the launcher name absolute paths of the installed device, which the package
# puts under this prefix whatever CMAKE_INSTALL_PREFIX a local `cmake --install` uses.
set(TAVIK_DEVICE_PREFIX /usr CACHE PATH "Prefix of the shell's files on the device")
set(TAVIK_DEVICE_BINDIR ${TAVIK_DEVICE_PREFIX}/${CMAKE_INSTALL_BINDIR})
set(TAVIK_DEVICE_LIBEXECDIR ${TAVIK_DEVICE_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/tavik-shell)
set(TAVIK_DEVICE_DOCDIR ${TAVIK_DEVICE_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/tavik-shell)

set(TAVIK_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(TAVIK_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)

configure_file(${TAVIK_PACKAGING_DIR}/tavik-shell.service.in ${TAVIK_PACKAGING_OUT}/tavik-shell.service @ONLY)
configure_file(${TAVIK_PACKAGING_DIR}/tavik-shell-launch.in ${TAVIK_PACKAGING_OUT}/tavik-shell-launch @ONLY)

# Shell.cpp looks for the fonts in ../share/tavik-shell/fonts beside the binary.
set(TAVIK_FONT_FILES)
foreach(font AzeretMono_400Regular.ttf AzeretMono_500Medium.ttf AzeretMono_700Bold.ttf AzeretMono-OFL.txt)
  if(EXISTS ${PROJECT_SOURCE_DIR}/fonts/${font})
    list(APPEND TAVIK_FONT_FILES ${PROJECT_SOURCE_DIR}/fonts/${font})
  else()
    message(WARNING "fonts/${font} is missing: run scripts/fetch-fonts before packaging")
  endif()
endforeach()
install(FILES ${TAVIK_FONT_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/tavik-shell/fonts)

install(PROGRAMS ${TAVIK_PACKAGING_OUT}/tavik-shell-launch DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tavik-shell)
install(FILES ${TAVIK_PACKAGING_OUT}/tavik-shell.service DESTINATION lib/systemd/system)
install(FILES ${TAVIK_PACKAGING_DIR}/tavik-shell.sysusers DESTINATION lib/sysusers.d RENAME tavik-shell.conf)
install(FILES ${TAVIK_PACKAGING_DIR}/com.Tavik.Connectivity.Manager.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/system.d)
install(FILES ${TAVIK_PACKAGING_DIR}/50-tavik-shell.rules DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/rules.d)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavik-shell)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavik-shell)
set(CPACK_PACKAGE_VENDOR "Tavik")
set(CPACK_PACKAGE_CONTACT "Tavik device team <devices@tavik.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Touch shell of the Tavik home health-monitoring station")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${TAVIK_DEVICE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_LICENSE "GPL-3.0-or-later")
# Shared libraries are found by dpkg-shlibdeps; QML modules, plugins and fonts are loaded at
# run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build packages for the board: the architecture comes from the toolchain's triplet,
# and dpkg-shlibdeps (run by cpack) looks up that architecture's libraries and symbols files.
if(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackCross.cmake.in ${PROJECT_BINARY_DIR}/CPackCross.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackCross.cmake)
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, libqt6opengl6, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, qml6-module-qtquick-shapes, qml6-module-qtquick-virtualkeyboard, qt6-virtualkeyboard-plugin, qml6-module-qt-labs-folderlistmodel, qml6-module-qtqml, qml6-module-qtqml-models, libqt6svg6, fonts-noto-color-emoji, fonts-material-design-icons-iconfont, dbus, systemd, polkitd | policykit-1")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${TAVIK_PACKAGING_DIR}/postinst ${TAVIK_PACKAGING_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
