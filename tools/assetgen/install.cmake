# Install rules: the game binary, its data set, a launcher that starts it on the data folder,
# a desktop entry and the icon. The game itself also finds the data folder of this layout when
# it runs from its installed place (src/CMakeLists.txt compiles the same paths in).
#   bin/zarnith                              launcher script
#   libexec/zarnith/zarnith                  the game
#   share/zarnith/data/                      the data set (meshes, images, sounds, font)
#   share/applications/zarnith.desktop       desktop entry
#   share/icons/hicolor/256x256/apps/zarnith.png
include(GNUInstallDirs)

set(zarnith_install_bindir ${CMAKE_INSTALL_BINDIR})
set(zarnith_install_gamedir ${CMAKE_INSTALL_LIBEXECDIR}/zarnith)
set(zarnith_install_datadir ${CMAKE_INSTALL_DATADIR}/zarnith/data)

# The launcher finds the game and the data relative to its own place, so the installed tree can
# be moved as a whole.
file(RELATIVE_PATH zarnith_launcher_to_game /${zarnith_install_bindir} /${zarnith_install_gamedir}/zarnith)
file(RELATIVE_PATH zarnith_launcher_to_data /${zarnith_install_bindir} /${zarnith_install_datadir})
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/zarnith_launcher.sh.in
  ${CMAKE_CURRENT_BINARY_DIR}/zarnith_launcher.sh @ONLY)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/zarnith.desktop.in
  ${CMAKE_CURRENT_BINARY_DIR}/zarnith.desktop @ONLY)

if(TARGET zarnith)
  install(TARGETS zarnith RUNTIME DESTINATION ${zarnith_install_gamedir})
endif()
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/zarnith_launcher.sh
  DESTINATION ${zarnith_install_bindir} RENAME zarnith)
# The icon stays in the data folder too: the game's window shows it.
install(DIRECTORY ${ZARNITH_DATA_DIR}/ DESTINATION ${zarnith_install_datadir}
  PATTERN ".assetgen-manifest" EXCLUDE
  PATTERN "*.tmp-assetgen" EXCLUDE)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zarnith.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZARNITH_DATA_DIR}/zarnith-icon.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME zarnith.png)
