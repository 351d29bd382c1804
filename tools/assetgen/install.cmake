# Install rules, in the layout of a Linux game (the Debian packages use the same one):
#   games/zarnith                                 the game itself
#   bin/zarnith                                   a link to it, for prefixes whose games/ is not
#                                                 on the PATH (a user's ~/.local, /opt/...)
#   share/games/zarnith/                          the data set (meshes, images, sounds, font, icon)
#   share/applications/zarnith.desktop            desktop entry
#   share/metainfo/io.github.zarnith.zarnith.metainfo.xml  software-centre description
#   share/icons/hicolor/NxN/apps/zarnith.png      the icon, 16 to 512 pixels
#   share/man/man6/zarnith.6                      manual page
# The game finds its data folder by itself when it runs from its installed place
# (src/CMakeLists.txt compiles the same paths in), so no launcher script is needed.
include(GNUInstallDirs)

# AUTO: the link only where games/ is not on the PATH, decided for the prefix of each configure.
set(ZARNITH_INSTALL_BIN_LINK AUTO CACHE STRING
  "Install bin/zarnith as a link to games/zarnith: ON, OFF or AUTO (ON unless the prefix is /usr or /usr/local)")
if(ZARNITH_INSTALL_BIN_LINK STREQUAL "AUTO")
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" OR CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
    set(zarnith_bin_link OFF)
  else()
    set(zarnith_bin_link ON)
  endif()
else()
  set(zarnith_bin_link ${ZARNITH_INSTALL_BIN_LINK})
endif()

if(TARGET zarnith)
  install(TARGETS zarnith RUNTIME DESTINATION ${ZARNITH_INSTALL_GAMEDIR})
  if(zarnith_bin_link)
    file(RELATIVE_PATH zarnith_link_target /${CMAKE_INSTALL_BINDIR} /${ZARNITH_INSTALL_GAMEDIR}/zarnith)
    file(CREATE_LINK ${zarnith_link_target} ${CMAKE_CURRENT_BINARY_DIR}/zarnith-bin-link SYMBOLIC)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zarnith-bin-link DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME zarnith)
  endif()
endif()
# The icon stays in the data folder too: the game's window shows it.
install(DIRECTORY ${ZARNITH_DATA_DIR}/ DESTINATION ${ZARNITH_INSTALL_DATADIR}
  PATTERN ".assetgen-manifest" EXCLUDE
  PATTERN "*.tmp-assetgen" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/dist/zarnith.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/io.github.zarnith.zarnith.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${ZARNITH_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor
  PATTERN "*.tmp-assetgen" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/dist/zarnith.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# cmake --build DIR --target uninstall: removes what the last install from DIR put in place.
if(NOT TARGET uninstall)
  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
            -DDATA_DIR=${ZARNITH_INSTALL_DATADIR} -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
    COMMENT "Removing the installed files listed in install_manifest.txt"
    VERBATIM)
endif()
