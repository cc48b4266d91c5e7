# The shell's small controls: pictures, windowless skinned buttons, links,
# the Caps-Lock warning edit and the soft keyboards. Included from the top
# level after the shell's own directory.
set(_controls ${CMAKE_CURRENT_LIST_DIR})

# Logic without windows, testable alone.
add_library(lobbycontrols_logic STATIC
    ${_controls}/soft_key_layout.cpp
    ${_controls}/skin_button_state.cpp
    ${_controls}/link_address.cpp
)
target_link_libraries(lobbycontrols_logic PUBLIC lobby_options)

add_library(lobbycontrols STATIC
    ${_controls}/gdi_image.cpp
    ${_controls}/skin_images.cpp
    ${_controls}/skin_bitmap_btn.cpp
    ${_controls}/soft_key_wnd.cpp
    ${_controls}/hyperlink.cpp
    ${_controls}/edit_ex.cpp
)
target_link_libraries(lobbycontrols PUBLIC lobby_options lobbycontrols_logic lobbyshell fx
    gdiplus ole32 comctl32 shell32 msimg32 gdi32 user32)

# The controls' part of the default theme, copied beside the engine's own
# copy of the themes.
add_custom_target(lobbycontrols_theme ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory
        ${CMAKE_SOURCE_DIR}/outside/glazel/themes/basic/controls
        ${CMAKE_BINARY_DIR}/bin/SkinTheme/basic/controls)
