# A cross build (the web page, Windows) runs tools during the build that must run on the build
# machine: mkdata, which makes the pictures, the driver file, the fonts and the icons. They are
# built for the build machine first, from this same source tree, and the cross build calls that
# mkdata.
include(ExternalProject)

set(BRAKMOR_HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host-tools)
set(BRAKMOR_HOST_MKDATA ${BRAKMOR_HOST_TOOLS_DIR}/tools/mkdata)
ExternalProject_Add(
  brakmor_host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${BRAKMOR_HOST_TOOLS_DIR}
  CMAKE_ARGS -DBRAKMOR_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
             -DBRAKMOR_WARNINGS_AS_ERRORS=${BRAKMOR_WARNINGS_AS_ERRORS}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target mkdata
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${BRAKMOR_HOST_MKDATA}
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)

# Custom commands name `mkdata` as in the native build; here it is the build machine's program.
add_executable(mkdata IMPORTED GLOBAL)
set_target_properties(mkdata PROPERTIES IMPORTED_LOCATION ${BRAKMOR_HOST_MKDATA})
