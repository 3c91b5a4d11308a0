# The Windows build: the system libraries the platform layer calls, static
# runtime libraries (trawlix.exe runs on a bare Windows without any DLL of the
# compiler), a windowed program without a console, and the zip for users.
if(NOT WIN32)
  return()
endif()

target_compile_definitions(trawlix_core PUBLIC _WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE)
target_link_libraries(trawlix_platform PUBLIC user32 gdi32 shell32)
add_link_options(-static -static-libgcc -static-libstdc++)

# The window layer's desktop test under Wine drives this probe program
# (tests/platform/win32/e2e/run_wine_probe.sh).
if(TRAWLIX_TESTS)
  add_executable(trawlix_wine_probe ${CMAKE_SOURCE_DIR}/tests/platform/win32/e2e/wine_probe.cpp)
  target_link_libraries(trawlix_wine_probe PRIVATE trawlix_lib)
endif()

# Runs once the whole project is read, when the program's target exists.
enable_language(RC)

function(trawlix_win32_program)
  if(NOT TARGET trawlix)
    return()
  endif()
  set_target_properties(trawlix PROPERTIES WIN32_EXECUTABLE TRUE)
  # The icon, the application manifest (per-monitor DPI awareness v2, long
  # paths, the UTF-8 code page) and the version information.
  set(pkg ${CMAKE_SOURCE_DIR}/packaging)
  set(TRAWLIX_ICON ${pkg}/icons/trawlix.ico)
  set(TRAWLIX_MANIFEST ${CMAKE_BINARY_DIR}/trawlix.manifest)
  set(v ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK})
  string(REPLACE "." "," TRAWLIX_VERSION_COMMAS ${v})
  set(TRAWLIX_VERSION_DOTTED4 ${v})
  configure_file(${pkg}/windows/trawlix.manifest.in ${TRAWLIX_MANIFEST} @ONLY)
  configure_file(${pkg}/windows/trawlix.rc.in ${CMAKE_BINARY_DIR}/trawlix.rc @ONLY)
  target_sources(trawlix PRIVATE ${CMAKE_BINARY_DIR}/trawlix.rc)
  set_source_files_properties(${CMAKE_BINARY_DIR}/trawlix.rc PROPERTIES OBJECT_DEPENDS "${TRAWLIX_ICON};${TRAWLIX_MANIFEST}")
  # The readme for the zip, with Windows line ends for Notepad.
  set(readme ${CMAKE_BINARY_DIR}/readme.txt)
  configure_file(${pkg}/windows/readme.txt ${readme} @ONLY NEWLINE_STYLE CRLF)

  set(zip ${CMAKE_BINARY_DIR}/trawlix-win64.zip)
  set(font ${CMAKE_BINARY_DIR}/source_code_pro.otf)
  set(licence ${CMAKE_BINARY_DIR}/source_code_pro_LICENSE.md)
  if(EXISTS ${font} AND EXISTS ${licence})
    # Users get the program without its debug information (most of the
    # exe's size); the build keeps it in trawlix.exe.debug beside the exe,
    # which the stripped copy names through its debug link.
    set(stage ${CMAKE_BINARY_DIR}/zip-stage)
    set(debug ${CMAKE_BINARY_DIR}/trawlix.exe.debug)
    add_custom_command(OUTPUT ${zip} ${debug}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:trawlix> ${debug}
      COMMAND ${CMAKE_STRIP} --strip-debug -o ${stage}/trawlix.exe $<TARGET_FILE:trawlix>
      COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=${debug} ${stage}/trawlix.exe
      COMMAND zip -q -j -X ${zip} ${stage}/trawlix.exe ${font} ${licence} ${readme}
      DEPENDS trawlix ${font} ${licence} ${readme}
      COMMENT "Packing trawlix-win64.zip"
      VERBATIM)
    add_custom_target(trawlix_zip ALL DEPENDS ${zip})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL trawlix_win32_program)
