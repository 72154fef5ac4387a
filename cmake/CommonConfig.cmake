# One place for the language standard, the warnings and Qt's strict string rules.
add_library(kestrova_common INTERFACE)
target_compile_features(kestrova_common INTERFACE cxx_std_20)
target_compile_options(kestrova_common INTERFACE -Wall -Wextra -Wpedantic)
if(KESTROVA_WERROR)
    target_compile_options(kestrova_common INTERFACE -Werror)
endif()
target_compile_definitions(kestrova_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS)
