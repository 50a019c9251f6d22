# Cross build for 64-bit Windows with Debian's mingw-w64 compilers, the POSIX threads variant
# (std::thread and std::mutex need it). Libraries are looked up only in the compilers' own
# folder and in BRAKMOR_WINDOWS_DEPS, the prefix scripts/windows builds SDL2, libpng and zlib
# into; the build machine's programs stay usable (mkdata, pkg-config).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw}-windres)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRAKMOR_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw})
if(BRAKMOR_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${BRAKMOR_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
