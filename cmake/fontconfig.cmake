# Fallback fonts on Linux: fontconfig names the installed font that holds a
# code point the configured font lacks (src/platform/posix/os_fonts.cpp).
if(WIN32)
  return()
endif()
find_package(Fontconfig REQUIRED)
target_link_libraries(trawlix_platform PUBLIC Fontconfig::Fontconfig)
