# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# The Debian package: cpack -G DEB in the build folder makes quillmark_<version>_<arch>.deb
# from the install rules, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmark)
set(CPACK_PACKAGE_VENDOR "The Quillmark developers")
set(CPACK_PACKAGE_CONTACT ${QUILLMARK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chart digitizer: turns a picture of a chart into numbers")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillmark reads values off a chart that exists only as a picture. Load a JPEG,\n"
    "BMP or GIF picture of the chart, mark the corners of its plot area, type the\n"
    "axis values they stand for (linear or base-10 logarithmic per axis), then click\n"
    "points on a curve while a crosshair and a live readout follow the pointer. The\n"
    "points are written into the active sheet of a running LibreOffice Calc.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUILLMARK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(QUILLMARK_HOMEPAGE_URL)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUILLMARK_HOMEPAGE_URL})
endif()
# The libraries the package's programs and its office module link come from dpkg-shlibdeps
# (the icon is built in as pixels, so no image plugin is loaded by name), run on the staged
# files by deb_depends.cmake, which keeps one entry per package. The office is needed only to export,
# Qt's translations only for a language other than English.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_depends.cmake)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-calc, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
