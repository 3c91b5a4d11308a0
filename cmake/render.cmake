# The renderer uses stb_truetype, stb_sprintf and (in the sample tool)
# stb_image_write from the system's stb headers; nothing is copied into the
# sources. The implementations are compiled once: stb_truetype in
# src/render/stb_impl.cpp, stb_sprintf (for log_print) in src/core/log.cpp.
find_path(TRAWLIX_STB_DIR stb_truetype.h PATHS /usr/include/stb /usr/local/include/stb NO_CMAKE_FIND_ROOT_PATH)
if(NOT TRAWLIX_STB_DIR)
  message(FATAL_ERROR "stb headers not found (Debian: libstb-dev)")
endif()
target_include_directories(trawlix_core SYSTEM PUBLIC ${TRAWLIX_STB_DIR})
