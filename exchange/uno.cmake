# LibreOffice UNO: generated API headers and the runtime libraries for the export.
#
# The office's SDK ships the runtime headers but not the API headers; cppumaker writes those
# from the office's own type libraries at build time, for the types listed here only.
find_package(Threads REQUIRED)

set(QUILLMARK_OFFICE_PROGRAM /usr/lib/libreoffice/program)
set(QUILLMARK_OFFICE_SDK /usr/lib/libreoffice/sdk)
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
    com.sun.star.uno.XWeak
    com.sun.star.lang.XTypeProvider
    com.sun.star.uno.XAggregation
)
list(JOIN QUILLMARK_UNO_TYPES ";" quillmark_uno_type_list)
set(quillmark_uno_rdbs ${QUILLMARK_OFFICE_PROGRAM}/types.rdb
                       ${QUILLMARK_OFFICE_PROGRAM}/types/offapi.rdb)
set(quillmark_uno_stamp ${QUILLMARK_UNO_HEADERS}/.generated)

add_custom_command(
    OUTPUT ${quillmark_uno_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${QUILLMARK_UNO_HEADERS}
    # -O must be absolute: cppumaker fails on a relative output directory.
    COMMAND ${QUILLMARK_OFFICE_SDK}/bin/cppumaker -Gc -O${QUILLMARK_UNO_HEADERS}
            "-T${quillmark_uno_type_list}" ${quillmark_uno_rdbs}
    COMMAND ${CMAKE_COMMAND} -E touch ${quillmark_uno_stamp}
    DEPENDS ${quillmark_uno_rdbs} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Generating the UNO API headers"
    VERBATIM)
add_custom_target(quillmark_uno_headers DEPENDS ${quillmark_uno_stamp})

# Everything a target needs to call into the office: headers, the C++ environment's
# defines and the runtime libraries, which are found at run time in the office's own
# program directory. The office's headers are SYSTEM so their warnings do not count.
add_library(quillmark_uno INTERFACE)
add_dependencies(quillmark_uno quillmark_uno_headers)
target_include_directories(quillmark_uno SYSTEM INTERFACE /usr/include/libreoffice
                                                          ${QUILLMARK_UNO_HEADERS})
target_compile_definitions(quillmark_uno INTERFACE LINUX UNX CPPU_ENV=gcc3)
target_link_directories(quillmark_uno INTERFACE ${QUILLMARK_OFFICE_SDK}/lib)
target_link_libraries(quillmark_uno INTERFACE uno_cppuhelpergcc3 uno_cppu uno_sal Threads::Threads)
target_link_options(quillmark_uno INTERFACE "LINKER:-rpath,${QUILLMARK_OFFICE_PROGRAM}"
                                            "LINKER:-rpath-link,${QUILLMARK_OFFICE_PROGRAM}")

target_link_libraries(exchange PRIVATE quillmark_uno)
target_compile_definitions(exchange PRIVATE
    QUILLMARK_OFFICE_PROGRAM_URL="file://${QUILLMARK_OFFICE_PROGRAM}")
