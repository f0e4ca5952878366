# Cross-builds Tervana for 64-bit Windows with Debian's mingw-w64 (GCC with POSIX threads).
# packaging/windows.sh passes it with the pkg-config path of the libraries that
# packaging/windows-deps.sh built; zlib comes from Debian's libz-mingw-w64-dev.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TERVANA_WINDOWS_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TERVANA_WINDOWS_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TERVANA_WINDOWS_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${TERVANA_WINDOWS_HOST}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TERVANA_WINDOWS_HOST})
# The libraries windows-deps.sh built, named by the pkg-config path windows.sh sets, are of
# the target system too.
string(REPLACE ":" ";" pkg_config_dirs "$ENV{PKG_CONFIG_LIBDIR}")
foreach(dir IN LISTS pkg_config_dirs)
  get_filename_component(prefix "${dir}/../.." ABSOLUTE)
  list(APPEND CMAKE_FIND_ROOT_PATH "${prefix}")
endforeach()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked in, the compiler's own run-time (libgcc, libstdc++, winpthread) too:
# the programs need no DLL beside them, and none of another version found on the PATH can
# take their place.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)
# The libraries' private dependencies (Windows' own system libraries for SDL) as well.
set(PKG_CONFIG_ARGN --static)
