# The web build cross-compiles with Emscripten, with the build machine's mkdata.
include(${PROJECT_SOURCE_DIR}/cmake/host_tools.cmake)

# The core unwinds every end of the program to Runtime::Run with an exception.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
