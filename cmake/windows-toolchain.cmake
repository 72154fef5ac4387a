# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix thread model, for std::thread),
# against the kit that scripts/windows-kit.sh makes. The kit's folder comes from KESTROVA_WINDOWS_KIT
# (a CMake variable or the environment); while the kit itself is being built it is the kit's prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(kestrova_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${kestrova_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kestrova_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${kestrova_mingw}-windres)
set(CMAKE_AR ${kestrova_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${kestrova_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT KESTROVA_WINDOWS_KIT AND DEFINED ENV{KESTROVA_WINDOWS_KIT})
    set(KESTROVA_WINDOWS_KIT $ENV{KESTROVA_WINDOWS_KIT})
endif()
if(NOT KESTROVA_WINDOWS_KIT)
    message(FATAL_ERROR "KESTROVA_WINDOWS_KIT names no kit: run scripts/windows-kit.sh")
endif()
# try_compile projects see the same kit.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTROVA_WINDOWS_KIT)
set(ENV{KESTROVA_WINDOWS_KIT} ${KESTROVA_WINDOWS_KIT})

set(CMAKE_FIND_ROOT_PATH ${KESTROVA_WINDOWS_KIT} /usr/${kestrova_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the kit's and MinGW's own files, never the Linux ones.
set(ENV{PKG_CONFIG_LIBDIR}
    "${KESTROVA_WINDOWS_KIT}/lib/pkgconfig:/usr/${kestrova_mingw}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
