# The default font and its licence are copied beside every executable built
# into the build folder. scripts/setup fetches them; TRAWLIX_FONT_DIR names
# the cache folder.
set(TRAWLIX_FONT_DIR "" CACHE PATH "Folder holding SourceCodePro-Regular.otf and LICENSE.md")
if(TRAWLIX_FONT_DIR AND EXISTS ${TRAWLIX_FONT_DIR}/SourceCodePro-Regular.otf)
  configure_file(${TRAWLIX_FONT_DIR}/SourceCodePro-Regular.otf ${CMAKE_BINARY_DIR}/source_code_pro.otf COPYONLY)
  configure_file(${TRAWLIX_FONT_DIR}/LICENSE.md ${CMAKE_BINARY_DIR}/source_code_pro_LICENSE.md COPYONLY)
endif()
