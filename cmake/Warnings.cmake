# The warnings our own sources build with: JUCE's recommended set, spelled out so that the DSP library
# builds with it where JUCE is not there (the cross builds). ZARVEL_WERROR makes them errors, on our
# sources only: JUCE's module sources compile inside the plug-in's target and never see -Werror.
add_library(zarvel_warnings INTERFACE)
if(MSVC)
    target_compile_options(zarvel_warnings INTERFACE /W4 $<$<BOOL:${ZARVEL_WERROR}>:/WX>)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(zarvel_warnings INTERFACE
        -Wall -Wshadow-all -Wshorten-64-to-32 -Wstrict-aliasing -Wuninitialized -Wunused-parameter
        -Wconversion -Wsign-compare -Wint-conversion -Wconditional-uninitialized -Wconstant-conversion
        -Wsign-conversion -Wbool-conversion -Wextra-semi -Wunreachable-code -Wcast-align
        -Wshift-sign-overflow -Wmissing-prototypes -Wnullable-to-nonnull-conversion -Wno-ignored-qualifiers
        -Wswitch-enum -Wpedantic -Wdeprecated -Wzero-as-null-pointer-constant -Wunused-private-field
        -Woverloaded-virtual -Wreorder -Winconsistent-missing-destructor-override
        $<$<BOOL:${ZARVEL_WERROR}>:-Werror>)
else()
    target_compile_options(zarvel_warnings INTERFACE
        -Wall -Wextra -Wpedantic -Wstrict-aliasing -Wuninitialized -Wunused-parameter -Wsign-compare
        -Wsign-conversion -Wunreachable-code -Wcast-align -Wno-implicit-fallthrough -Wno-maybe-uninitialized
        -Wno-ignored-qualifiers -Wswitch-enum -Wredundant-decls -Wno-strict-overflow -Wshadow
        -Woverloaded-virtual -Wreorder -Wzero-as-null-pointer-constant
        $<$<BOOL:${ZARVEL_WERROR}>:-Werror>)
endif()

# GoogleTest's typed-test macros pass an empty variadic argument, which clang's -Wpedantic reports.
add_library(zarvel_test_warnings INTERFACE)
target_link_libraries(zarvel_test_warnings INTERFACE zarvel_warnings)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(zarvel_test_warnings INTERFACE -Wno-gnu-zero-variadic-macro-arguments)
endif()

# For a target that compiles JUCE's module sources beside ours (the plug-in, the test host): -Werror on
# the given sources of ours alone. Call it in the directory that defines the target.
function(zarvel_errors_on_warnings)
    if(ZARVEL_WERROR AND NOT MSVC)
        set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -Werror)
    endif()
endfunction()
