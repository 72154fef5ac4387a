# One place for the language standard, the warnings and Qt's strict string rules.
add_library(kestrova_common INTERFACE)
target_compile_features(kestrova_common INTERFACE cxx_std_20)
if(MSVC)
    # The sources are UTF-8 (French texts); MSVC would read them in the machine's code page.
    target_compile_options(kestrova_common INTERFACE /W4 /utf-8 /permissive- /Zc:__cplusplus)
    if(KESTROVA_WERROR)
        target_compile_options(kestrova_common INTERFACE /WX)
    endif()
else()
    target_compile_options(kestrova_common INTERFACE -Wall -Wextra -Wpedantic)
    if(KESTROVA_WERROR)
        target_compile_options(kestrova_common INTERFACE -Werror)
    endif()
endif()
target_compile_definitions(kestrova_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS)

# The whole Windows build sees windows.h without its min and max macros and the parts it rarely
# needs, and calls the wide-character (UTF-16) forms of the system's functions.
if(WIN32)
    target_compile_definitions(kestrova_common INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
endif()

# The programs' version resource (cmake/windows/VersionInfo.rc) reads the project's version from
# a header made here.
set(KESTROVA_VERSION_INCLUDE_DIR ${PROJECT_BINARY_DIR}/windows-version)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/KestrovaVersion.h.in
               ${KESTROVA_VERSION_INCLUDE_DIR}/KestrovaVersion.h @ONLY)
set(KESTROVA_VERSION_RC_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/windows ${KESTROVA_VERSION_INCLUDE_DIR})

# kestrova_windows_resources(TARGET SCRIPT): the program's resource script, with the version.
function(kestrova_windows_resources target script)
    target_sources(${target} PRIVATE ${script})
    target_include_directories(${target} PRIVATE ${KESTROVA_VERSION_RC_INCLUDES})
endfunction()

# A build under a sanitizer, for the tests of the threaded work: "thread" (ThreadSanitizer) or
# "address" (AddressSanitizer with UndefinedBehaviorSanitizer, any finding fatal). Everything built
# here is instrumented; Qt and the system's libraries are not (see tests/sanitizers/).
set(KESTROVA_SANITIZE "" CACHE STRING "Sanitizer to build with: thread, address or nothing")
if(KESTROVA_SANITIZE STREQUAL "thread")
    set(kestrova_sanitize_flags -fsanitize=thread)
elseif(KESTROVA_SANITIZE STREQUAL "address")
    set(kestrova_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(NOT KESTROVA_SANITIZE STREQUAL "")
    message(FATAL_ERROR "KESTROVA_SANITIZE is thread, address or empty, not ${KESTROVA_SANITIZE}")
endif()
if(kestrova_sanitize_flags)
    add_compile_options(${kestrova_sanitize_flags} -fno-omit-frame-pointer)
    add_link_options(${kestrova_sanitize_flags})
    # The programs' sources compiled a few at a time: Qt's headers are read once for each batch,
    # which keeps these extra builds short. The tests are compiled one by one (tests/).
    set(CMAKE_UNITY_BUILD ON)
endif()
