# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# LibreOffice UNO: generated API headers and the runtime libraries for the export.
#
# The office's SDK ships the runtime headers but not the API headers; cppumaker writes those
# from the office's own type libraries at build time, for the types listed here only.
#
# The office is found at configure time; a build against an office elsewhere names its
# folder once, e.g. -DQUILLMARK_OFFICE_DIR=/opt/libreoffice7.6, in a fresh build folder.
find_package(Threads REQUIRED)

set(QUILLMARK_OFFICE_DIR /usr/lib/libreoffice CACHE PATH
    "The office's installation folder, holding program/ and sdk/")
set(QUILLMARK_OFFICE_PROGRAM ${QUILLMARK_OFFICE_DIR}/program CACHE PATH
    "The office's program folder: its type libraries and the UNO runtime libraries")
set(QUILLMARK_OFFICE_SDK ${QUILLMARK_OFFICE_DIR}/sdk CACHE PATH
    "The office's SDK folder (libreoffice-dev): cppumaker")
find_program(QUILLMARK_CPPUMAKER cppumaker HINTS ${QUILLMARK_OFFICE_SDK}/bin
             DOC "The office SDK's generator of C++ headers from type libraries")
find_path(QUILLMARK_OFFICE_INCLUDE sal/config.h
          HINTS ${QUILLMARK_OFFICE_SDK}/include /usr/include/libreoffice
          DOC "The office SDK's C++ runtime headers")
if(NOT QUILLMARK_CPPUMAKER OR NOT QUILLMARK_OFFICE_INCLUDE)
    message(FATAL_ERROR "The office's SDK was not found under ${QUILLMARK_OFFICE_SDK}: "
                        "install libreoffice-dev or set QUILLMARK_OFFICE_DIR")
endif()
set(QUILLMARK_UNO_HEADERS ${CMAKE_BINARY_DIR}/uno-headers)

# cppumaker follows a listed type to the types it uses, but a service constructor header
# also needs XComponentContext and DeploymentException, which must therefore be listed.
set(QUILLMARK_UNO_TYPES
    com.sun.star.uno.XComponentContext
    com.sun.star.uno.DeploymentException
    com.sun.star.lang.XComponent
    com.sun.star.lang.DisposedException
    com.sun.star.connection.Connector
    com.sun.star.bridge.BridgeFactory
    com.sun.star.bridge.XBridge
    com.sun.star.frame.Desktop
    com.sun.star.frame.XModel
    com.sun.star.sheet.XSpreadsheetDocument
    com.sun.star.sheet.XSpreadsheetView
    com.sun.star.sheet.XSpreadsheet
    com.sun.star.table.XCell
    com.sun.star.table.CellContentType
    com.sun.star.text.XText
    com.sun.star.util.XCloseable
    com.sun.star.beans.PropertyValue
    com.sun.star.connection.XConnection
    com.sun.star.io.IOException
    com.sun.star.frame.XStorable
    com.sun.star.frame.XTitle
    com.sun.star.container.XNamed
    com.sun.star.util.XProtectable
    com.sun.star.frame.XController
    com.sun.star.frame.XFrame
    com.sun.star.awt.XWindow
    com.sun.star.accessibility.XAccessible
    com.sun.star.accessibility.XAccessibleContext
    com.sun.star.accessibility.AccessibleRole
    com.sun.star.util.NumberFormatter
    com.sun.star.util.XNumberFormatter
    com.sun.star.util.XNumberFormatsSupplier
    com.sun.star.util.XNumberFormatTypes
    com.sun.star.util.NumberFormat
    com.sun.star.lang.Locale
    com.sun.star.view.XSelectionSupplier
    com.sun.star.uno.XWeak
    com.sun.star.document.XUndoManagerSupplier
    com.sun.star.document.XUndoManager
    com.sun.star.container.XChild
    com.sun.star.chart2.XChartDocument
    com.sun.star.table.XTableChartsSupplier
    com.sun.star.table.CellRangeAddress
    com.sun.star.awt.Rectangle
    com.sun.star.lang.XTypeProvider
    com.sun.star.uno.XAggregation
    com.sun.star.reflection.XIdlReflection
    com.sun.star.reflection.XIdlClass
    com.sun.star.reflection.XIdlMethod
    com.sun.star.reflection.InvocationTargetException
    com.sun.star.uno.RuntimeException
)
list(JOIN QUILLMARK_UNO_TYPES ";" quillmark_uno_type_list)
set(quillmark_uno_rdbs ${QUILLMARK_OFFICE_PROGRAM}/types.rdb
                       ${QUILLMARK_OFFICE_PROGRAM}/types/offapi.rdb)
set(quillmark_uno_stamp ${QUILLMARK_UNO_HEADERS}/.generated)

add_custom_command(
    OUTPUT ${quillmark_uno_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${QUILLMARK_UNO_HEADERS}
    # -O must be absolute: cppumaker fails on a relative output directory.
    COMMAND ${QUILLMARK_CPPUMAKER} -Gc -O${QUILLMARK_UNO_HEADERS}
            "-T${quillmark_uno_type_list}" ${quillmark_uno_rdbs}
    COMMAND ${CMAKE_COMMAND} -E touch ${quillmark_uno_stamp}
    DEPENDS ${quillmark_uno_rdbs} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Generating the UNO API headers"
    VERBATIM)
add_custom_target(quillmark_uno_headers DEPENDS ${quillmark_uno_stamp})

# Everything a target needs to call into the office: headers, the C++ environment's
# defines and the runtime libraries. Those are linked straight from the office's program
# folder, where they are found at run time too, so that a program's run path names that
# folder and nothing else: the SDK's lib folder exists only where libreoffice-dev is
# installed. The office's headers are SYSTEM so their warnings do not count.
set(quillmark_uno_libraries)
foreach(library uno_cppuhelpergcc3 uno_cppu uno_sal)
    find_file(QUILLMARK_LIB_${library} lib${library}.so.3 HINTS ${QUILLMARK_OFFICE_PROGRAM}
              NO_DEFAULT_PATH DOC "The office's ${library} runtime library")
    if(NOT QUILLMARK_LIB_${library})
        message(FATAL_ERROR "lib${library}.so.3 not found in ${QUILLMARK_OFFICE_PROGRAM}")
    endif()
    add_library(quillmark_${library} SHARED IMPORTED)
    set_target_properties(quillmark_${library} PROPERTIES
        IMPORTED_LOCATION ${QUILLMARK_LIB_${library}}
        IMPORTED_SONAME lib${library}.so.3)
    list(APPEND quillmark_uno_libraries quillmark_${library})
endforeach()

add_library(quillmark_uno INTERFACE)
add_dependencies(quillmark_uno quillmark_uno_headers)
target_include_directories(quillmark_uno SYSTEM INTERFACE ${QUILLMARK_OFFICE_INCLUDE}
                                                          ${QUILLMARK_UNO_HEADERS})
target_compile_definitions(quillmark_uno INTERFACE LINUX UNX CPPU_ENV=gcc3)
target_link_libraries(quillmark_uno INTERFACE ${quillmark_uno_libraries} Threads::Threads)
# The office's libraries need more of its own, which the linker finds beside them.
target_link_options(quillmark_uno INTERFACE "LINKER:-rpath-link,${QUILLMARK_OFFICE_PROGRAM}")

