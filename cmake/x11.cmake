# The X11 window layer: Xlib, the MIT-SHM extension (Xext) and XRandR,
# linked into the platform's window library on Linux (and so only into what
# links a folder that uses the window).
if(NOT WIN32 AND X11_FOUND)
  if(NOT X11_Xext_FOUND OR NOT X11_Xrandr_FOUND)
    message(FATAL_ERROR "The X11 window layer needs libxext-dev and libxrandr-dev")
  endif()
  target_include_directories(trawlix_platform_window PRIVATE ${X11_INCLUDE_DIR})
  target_link_libraries(trawlix_platform_window PUBLIC ${X11_X11_LIB} ${X11_Xext_LIB} ${X11_Xrandr_LIB})
endif()
