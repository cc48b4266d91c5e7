# Build-wide settings shared by every module of the project.

# Windows API level and ANSI (code page 936) strings throughout.
add_compile_definitions(
    WINVER=0x0601 _WIN32_WINNT=0x0601 _WIN32_IE=0x0800
    WIN32_LEAN_AND_MEAN NOMINMAX STRICT
    __USE_MINGW_ANSI_STDIO=0)

# Sources are UTF-8; narrow literals are compiled to GBK, the run-time
# code page. A character outside GBK is a compile error.
set(LOBBY_CHARSET_FLAGS -finput-charset=UTF-8 -fexec-charset=GBK)

# Resource scripts are UTF-8 and say so with #pragma code_page(65001);
# windres turns their strings into code page 936.
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 65001")

# Warnings and charset for our own targets (not for googletest). The build
# is kept free of warnings, so a new one fails it (CI builds this way too);
# -DLOBBY_WERROR=OFF lets a local experiment through.
option(LOBBY_WERROR "Treat compiler warnings as errors" ON)
set(LOBBY_WARNING_FLAGS -Wall -Wextra -Wshadow)
if(LOBBY_WERROR)
    list(APPEND LOBBY_WARNING_FLAGS -Werror)
endif()
add_library(lobby_options INTERFACE)
target_compile_options(lobby_options INTERFACE
    $<$<COMPILE_LANGUAGE:C,CXX>:${LOBBY_WARNING_FLAGS} ${LOBBY_CHARSET_FLAGS}>)
target_include_directories(lobby_options INTERFACE ${CMAKE_SOURCE_DIR})

# The C++ runtime is shared: libstdc++-6.dll, libgcc_s_dw2-1.dll and
# libwinpthread-1.dll sit beside the programs. Classes are exported from one
# module and derived from in another, and exceptions or RTTI must agree across
# modules; with a statically linked libgcc per module they do not.
set(LOBBY_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${dll_path}" OR NOT EXISTS "${dll_path}")
        find_file(dll_path_found ${dll} PATHS /usr/${MINGW_PREFIX}/lib NO_DEFAULT_PATH)
        set(dll_path ${dll_path_found})
        unset(dll_path_found CACHE)
    endif()
    if(NOT EXISTS "${dll_path}")
        message(FATAL_ERROR "runtime DLL ${dll} not found")
    endif()
    list(APPEND LOBBY_RUNTIME_DLLS ${dll_path})
endforeach()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
file(COPY ${LOBBY_RUNTIME_DLLS} DESTINATION ${CMAKE_BINARY_DIR}/bin)

# GUI programs of the project: Windows subsystem, no console.
function(lobby_gui_program target)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
