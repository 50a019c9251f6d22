# The Windows build (the `windows` preset, cross-compiled on Debian by scripts/windows): the
# libraries come from BRAKMOR_WINDOWS_DEPS, the data tools from the build machine.
include(${PROJECT_SOURCE_DIR}/cmake/host_tools.cmake)

if(NOT BRAKMOR_WINDOWS_DEPS)
  message(FATAL_ERROR "BRAKMOR_WINDOWS_DEPS names no folder: scripts/windows builds the libraries")
endif()
# SDL2's own pkg-config file, and none of the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} ${BRAKMOR_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CLI11 CONFIG REQUIRED)

# The C and C++ run times and the threads library go into each program: the only DLL beside
# them is SDL2.dll, which the import library names by its full path. A release keeps no symbols.
add_link_options(-static $<$<CONFIG:Release>:-s>)
# Windows 10's interface; the headers' min and max macros would hide std::min and std::max; the
# C library's thread-safe time calls (localtime_r) under their POSIX names.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN
                        UNICODE _UNICODE _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
# The programs' icon, manifest and version (data/windows).
enable_language(RC)
