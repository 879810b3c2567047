# The plug-in's binaries must load on a desktop Linux that has only its base libraries. Debian's JUCE
# links the system's PNG and JPEG codecs and zlib as shared libraries; they go in as Debian's static
# archives instead, their symbols kept inside each binary so that a host's own copies and ours never
# meet (which also lets their position-dependent code bind them there; CodecStderr.c does the same for
# the one C library variable they read). zarvel_plugin_links_only_base_libraries (TARGET...) applies it.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND TARGET pkgconfig_JUCE_IMG_LINUX_DEPS AND TARGET juce_core)
    foreach(lib png16 jpeg z)
        find_library(ZARVEL_STATIC_${lib} NAMES lib${lib}.a REQUIRED)
    endforeach()
    set_target_properties(pkgconfig_JUCE_IMG_LINUX_DEPS PROPERTIES
        INTERFACE_LINK_LIBRARIES "${ZARVEL_STATIC_png16};${ZARVEL_STATIC_jpeg};${ZARVEL_STATIC_z};m")
    get_target_property(zarvel_core_libs juce_core INTERFACE_LINK_LIBRARIES)
    list(TRANSFORM zarvel_core_libs REPLACE "^z$" "${ZARVEL_STATIC_z}")
    set_target_properties(juce_core PROPERTIES INTERFACE_LINK_LIBRARIES "${zarvel_core_libs}")
endif()

function(zarvel_plugin_links_only_base_libraries)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        enable_language(C)
        foreach(target ${ARGN})
            target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CodecStderr.c)
            target_link_options(${target} PRIVATE "LINKER:--exclude-libs,libpng16.a:libjpeg.a:libz.a"
                # and nothing named that is not used (JUCE's atomics check adds libatomic under clang)
                "LINKER:--as-needed")
        endforeach()
    endif()
endfunction()
