# Installing on Linux (cmake --install, and the Debian package CPack makes
# from the same rules, trawlix_<version>_amd64.deb):
#   bin/trawlix, bin/trawlix-scan
#   share/trawlix/source_code_pro.otf and its licence (the program looks
#     there, ../share/trawlix from its own folder, for its default font)
#   share/applications/trawlix.desktop, share/icons/hicolor/NxN/apps/trawlix.png
#   share/man/man1/trawlix.1.gz and trawlix-scan.1.gz,
#   share/doc/trawlix/ (README.md, copyright, the font's licence)
# An installed program's folder is not writable, so it keeps settings and
# saved files in the user's XDG folders (src/config/config_folders.h).
if(WIN32)
  return()
endif()

function(trawlix_linux_install)
  if(NOT TARGET trawlix)
    return()
  endif()
  include(GNUInstallDirs)
  install(TARGETS trawlix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(TARGET trawlix-scan)
    install(TARGETS trawlix-scan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  set(data ${CMAKE_INSTALL_DATADIR}/trawlix)
  if(EXISTS ${CMAKE_BINARY_DIR}/source_code_pro.otf)
    install(FILES ${CMAKE_BINARY_DIR}/source_code_pro.otf ${CMAKE_BINARY_DIR}/source_code_pro_LICENSE.md
            DESTINATION ${data})
    install(FILES ${CMAKE_BINARY_DIR}/source_code_pro_LICENSE.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
  set(pkg ${CMAKE_SOURCE_DIR}/packaging)
  install(FILES ${pkg}/linux/trawlix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${pkg}/icons/trawlix-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME trawlix.png)
  endforeach()
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(TRAWLIX_VERSION ${PROJECT_VERSION})

  # doc/trawlix/copyright, where Debian users look for it: the program's
  # notice, then the default font's licence text.
  set(copyright ${CMAKE_BINARY_DIR}/copyright)
  configure_file(${pkg}/linux/copyright.in ${copyright} @ONLY)
  if(EXISTS ${CMAKE_BINARY_DIR}/source_code_pro_LICENSE.md)
    file(READ ${CMAKE_BINARY_DIR}/source_code_pro_LICENSE.md font_licence)
    file(APPEND ${copyright} "${font_licence}")
  endif()
  install(FILES ${copyright} DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # doc/trawlix/changelog.gz, which Debian's tools expect of every package:
  # one entry for this version, dated by the build (SOURCE_DATE_EPOCH, when
  # set, makes it reproducible).
  set(TRAWLIX_MAINTAINER "Trawlix developers <dev@trawlix.invalid>")
  string(TIMESTAMP TRAWLIX_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(changelog ${CMAKE_BINARY_DIR}/changelog)
  configure_file(${pkg}/linux/changelog.in ${changelog} @ONLY)
  add_custom_command(OUTPUT ${changelog}.gz
    COMMAND gzip -9 -n -c ${changelog} > ${changelog}.gz
    DEPENDS ${changelog}
    COMMENT "Compressing the package's changelog"
    VERBATIM)
  add_custom_target(trawlix_changelog ALL DEPENDS ${changelog}.gz)
  install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # The man pages with the build's version, compressed as Debian keeps them.
  set(pages)
  foreach(page trawlix trawlix-scan)
    set(man ${CMAKE_BINARY_DIR}/${page}.1)
    configure_file(${pkg}/linux/${page}.1 ${man} @ONLY)
    add_custom_command(OUTPUT ${man}.gz
      COMMAND gzip -9 -n -c ${man} > ${man}.gz
      DEPENDS ${man}
      COMMENT "Compressing the man page ${page}.1"
      VERBATIM)
    list(APPEND pages ${man}.gz)
  endforeach()
  add_custom_target(trawlix_man ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME trawlix)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_VENDOR "Trawlix")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "search the text of every file under a folder while you type")
  # A reserved domain: the package names no mail host anyone runs.
  set(CPACK_PACKAGE_CONTACT "${TRAWLIX_MAINTAINER}")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Trawlix searches the text of every file under a folder while you type\nand shows each matching line under its file. A click hands the hit to\nyour editor at its line and column.")
  set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
  include(CPack)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL trawlix_linux_install)
