# The default font and its licence are copied beside every executable built
# into the build folder. scripts/setup fetches them and writes the cache
# folder's name to .font-dir; TRAWLIX_FONT_DIR names it (taken from .font-dir
# when not given).
set(TRAWLIX_FONT_DIR "" CACHE PATH "Folder holding SourceCodePro-Regular.otf and LICENSE.md")
set(trawlix_font_dir "${TRAWLIX_FONT_DIR}")
if(NOT trawlix_font_dir AND EXISTS ${CMAKE_SOURCE_DIR}/.font-dir)
  file(STRINGS ${CMAKE_SOURCE_DIR}/.font-dir trawlix_font_dir LIMIT_COUNT 1)
endif()
if(trawlix_font_dir AND EXISTS ${trawlix_font_dir}/SourceCodePro-Regular.otf)
  configure_file(${trawlix_font_dir}/SourceCodePro-Regular.otf ${CMAKE_BINARY_DIR}/source_code_pro.otf COPYONLY)
  configure_file(${trawlix_font_dir}/LICENSE.md ${CMAKE_BINARY_DIR}/source_code_pro_LICENSE.md COPYONLY)
else()
  message(WARNING "Default font not found (run scripts/setup, or pass -DTRAWLIX_FONT_DIR=...): "
                  "the build folder gets no source_code_pro.otf and the font tests fail.")
endif()
