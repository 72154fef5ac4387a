# The Windows compile check: every source of kestrova/, tavrel/, tools/ and translations/ that a
# Windows build compiles (platform/windows/ rather than platform/posix/), and the tests only Windows
# runs (tests/*/Windows*Test.cpp), is compiled by MinGW-w64 in syntax-only mode, against Qt's,
# libcurl's, libsodium's and libdeflate's headers, with the whole build's Windows definitions; the
# resource scripts are compiled by windres and their manifests parsed as XML. Nothing here links or
# runs: this machine has no Qt for Windows. Each source leaves a stamp whose dependency file lists
# every header it read, so a later run checks again only what changed.
#
# Debian's Qt headers serve for Windows because the platform is chosen inside them from _WIN32
# (qsystemdetection.h); only their generated configuration (qconfig.h, qt*-config.h) describes the
# Linux build. libcurl's headers choose their types the same way; zlib's are MinGW-w64's own.

if(WIN32)
    return() # the real build stands in for it
endif()

find_program(KESTROVA_MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(NOT KESTROVA_MINGW_CXX)
    message(WARNING "x86_64-w64-mingw32-g++-posix not found: the Windows compile check fails")
    add_test(NAME windows_compile_check
        COMMAND ${CMAKE_COMMAND} -E echo "x86_64-w64-mingw32-g++-posix is not installed")
    set_tests_properties(windows_compile_check PROPERTIES WILL_FAIL ON)
    return()
endif()

set(check_dir ${PROJECT_BINARY_DIR}/windows-compile-check)
# libcurl's headers sit in the multiarch folder beside glibc's, which must stay out of sight: a
# folder holding only a link to them goes on the include path instead.
get_target_property(curl_includes CURL::libcurl INTERFACE_INCLUDE_DIRECTORIES)
find_path(curl_header_dir curl/curl.h HINTS ${curl_includes} NO_CACHE REQUIRED)
file(MAKE_DIRECTORY ${check_dir}/include)
file(CREATE_LINK ${curl_header_dir}/curl ${check_dir}/include/curl SYMBOLIC)
# OpenSSL's are split between /usr/include and the multiarch folder (its configuration): one
# folder of links to both.
file(GLOB openssl_headers ${OPENSSL_INCLUDE_DIR}/openssl/*.h)
find_path(openssl_configuration_dir openssl/configuration.h NO_CACHE REQUIRED)
file(GLOB openssl_configuration ${openssl_configuration_dir}/openssl/*.h)
file(MAKE_DIRECTORY ${check_dir}/include/openssl)
foreach(header IN LISTS openssl_headers openssl_configuration)
    get_filename_component(header_name ${header} NAME)
    file(CREATE_LINK ${header} ${check_dir}/include/openssl/${header_name} SYMBOLIC)
endforeach()
# libsodium's likewise: its headers pick the Windows forms themselves from _WIN32.
find_path(sodium_header_dir sodium.h HINTS ${SODIUM_INCLUDE_DIRS} NO_CACHE REQUIRED)
file(CREATE_LINK ${sodium_header_dir}/sodium.h ${check_dir}/include/sodium.h SYMBOLIC)
file(CREATE_LINK ${sodium_header_dir}/sodium ${check_dir}/include/sodium SYMBOLIC)
# libdeflate's one header is plain C over the compiler's own stdint.h and stddef.h; it sits in
# /usr/include, beside glibc's, so it too comes through a link.
find_path(libdeflate_header_dir libdeflate.h HINTS ${LIBDEFLATE_INCLUDE_DIRS} NO_CACHE REQUIRED)
file(CREATE_LINK ${libdeflate_header_dir}/libdeflate.h ${check_dir}/include/libdeflate.h SYMBOLIC)
# GoogleTest's likewise, for the tests that only Windows runs.
find_path(gtest_header_dir gtest/gtest.h NO_CACHE REQUIRED)
file(CREATE_LINK ${gtest_header_dir}/gtest ${check_dir}/include/gtest SYMBOLIC)

set(qt_includes)
foreach(module Core Gui Widgets)
    get_target_property(module_includes Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
    list(APPEND qt_includes ${module_includes})
endforeach()
list(REMOVE_DUPLICATES qt_includes)

set(flags -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror)
foreach(definition IN LISTS KESTROVA_WINDOWS_DEFINITIONS)
    list(APPEND flags -D${definition})
endforeach()
get_target_property(common_definitions kestrova_common INTERFACE_COMPILE_DEFINITIONS)
foreach(definition IN LISTS common_definitions)
    list(APPEND flags -D${definition})
endforeach()
list(APPEND flags -I${PROJECT_SOURCE_DIR} -I${PROJECT_SOURCE_DIR}/tools/mvcloud-lic
                  -I${PROJECT_SOURCE_DIR}/tests/support)
foreach(dir IN LISTS qt_includes)
    list(APPEND flags -isystem ${dir})
endforeach()
list(APPEND flags -isystem ${check_dir}/include)

file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/kestrova/*.cpp
    ${PROJECT_SOURCE_DIR}/tavrel/*.cpp
    ${PROJECT_SOURCE_DIR}/tools/*.cpp
    ${PROJECT_SOURCE_DIR}/translations/*.cpp)
list(FILTER sources EXCLUDE REGEX "/posix/")
# The tests built for Windows alone: nothing else compiles them here.
file(GLOB_RECURSE windows_tests CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/tests/*/Windows*Test.cpp)
list(APPEND sources ${windows_tests})
list(SORT sources)

set(stamps)
foreach(source IN LISTS sources)
    set(stamp ${check_dir}/${source}.checked)
    get_filename_component(stamp_dir ${stamp} DIRECTORY)
    file(MAKE_DIRECTORY ${stamp_dir})
    # windows.h comes first into every source, so a name of ours that one of its macros would
    # rewrite (ERROR, DELETE, min...) breaks the check even where the source itself never needs it.
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${KESTROVA_MINGW_CXX} ${flags} -include windows.h -MD -MF ${stamp}.d -MT ${stamp}
                ${PROJECT_SOURCE_DIR}/${source}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${PROJECT_SOURCE_DIR}/${source}
        DEPFILE ${stamp}.d
        COMMENT "Compiling ${source} for Windows (syntax only)"
        VERBATIM)
    list(APPEND stamps ${stamp})
endforeach()

# The programs' resources (icon, manifest, version) are compiled for real: windres is MinGW-w64's.
# It embeds a manifest unread, and Windows refuses to start a program whose manifest is not XML.
find_program(KESTROVA_MINGW_WINDRES x86_64-w64-mingw32-windres REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB_RECURSE resource_scripts CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/kestrova/*.rc
    ${PROJECT_SOURCE_DIR}/tavrel/*.rc
    ${PROJECT_SOURCE_DIR}/tools/*.rc)
foreach(script IN LISTS resource_scripts)
    set(compiled ${check_dir}/${script}.res)
    get_filename_component(script_dir ${PROJECT_SOURCE_DIR}/${script} DIRECTORY)
    file(GLOB manifests ${script_dir}/*.manifest)
    file(GLOB icons ${script_dir}/*.ico)
    add_custom_command(OUTPUT ${compiled}
        COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/ParseXml.py ${manifests}
        COMMAND ${KESTROVA_MINGW_WINDRES} -I ${script_dir} -I ${PROJECT_SOURCE_DIR}/cmake/windows
                -I ${KESTROVA_VERSION_INCLUDE_DIR} -O coff
                -o ${compiled} ${PROJECT_SOURCE_DIR}/${script}
        DEPENDS ${PROJECT_SOURCE_DIR}/${script} ${manifests} ${icons}
                ${PROJECT_SOURCE_DIR}/cmake/windows/VersionInfo.rc
                ${PROJECT_SOURCE_DIR}/cmake/ParseXml.py
        COMMENT "Compiling ${script} for Windows"
        VERBATIM)
    list(APPEND stamps ${compiled})
endforeach()

add_custom_target(windows_compile_check DEPENDS ${stamps})

# Ninja stops at the first source that does not compile and shows the compiler's errors. A first
# run compiles every source (about two minutes of one core); later runs only what changed.
add_test(NAME windows_compile_check
    COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target windows_compile_check
            --parallel 2)
set_tests_properties(windows_compile_check PROPERTIES TIMEOUT 1800)
