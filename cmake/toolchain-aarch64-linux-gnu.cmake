# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiling for 64-bit ARM boards on a Debian 12 build machine, with Debian's cross
# compiler (crossbuild-essential-arm64) and the target's libraries installed as multiarch
# :arm64 packages under /usr/lib/aarch64-linux-gnu. Qt's code generators (moc, rcc,
# qmltyperegistrar, qmlcachegen) run from the build machine's own Qt, found through
# QT_HOST_PATH. scripts/cross-arm64 installs all of it and uses this file (preset "arm64").
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Multiarch keeps both machines' files under one root: the architecture directory above picks
# the target's libraries and CMake packages; the headers in /usr/include are shared.
set(QT_HOST_PATH /usr CACHE PATH "Prefix of the build machine's Qt, whose tools the build runs")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake CACHE PATH "CMake packages of the build machine's Qt")

# pkg-config must see the target's .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})

# Test programs run under qemu's user-mode emulation; -L / lets it find the :arm64 dynamic
# loader and libraries where multiarch put them.
find_program(TAVIK_QEMU_AARCH64 qemu-aarch64-static)
if(TAVIK_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVIK_QEMU_AARCH64} -L /)
endif()
