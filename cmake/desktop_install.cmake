# Installing as a desktop program: the executable, its desktop entry, the
# AppStream metadata, the icon in the hicolor theme and the D-Bus activation
# file, and a Debian package of all of it (cpack -G DEB).
include(GNUInstallDirs)

set(ORVANE_INSTALLED_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}/orvane)
set(ORVANE_LINUX_SOURCE ${PROJECT_SOURCE_DIR}/resources/linux)
set(ORVANE_LINUX_BINARY ${PROJECT_BINARY_DIR}/linux)
set(ORVANE_DESKTOP_FILE ${ORVANE_LINUX_BINARY}/${ORVANE_APP_ID}.desktop)
set(ORVANE_METAINFO_FILE ${ORVANE_LINUX_BINARY}/${ORVANE_APP_ID}.metainfo.xml)
set(ORVANE_DBUS_SERVICE_FILE ${ORVANE_LINUX_BINARY}/${ORVANE_APP_ID}.service)
set(ORVANE_ICON_FILE ${ORVANE_LINUX_SOURCE}/${ORVANE_APP_ID}.svg)
configure_file(${ORVANE_LINUX_SOURCE}/${ORVANE_APP_ID}.desktop.in ${ORVANE_DESKTOP_FILE} @ONLY)
configure_file(${ORVANE_LINUX_SOURCE}/${ORVANE_APP_ID}.metainfo.xml.in ${ORVANE_METAINFO_FILE} @ONLY)
configure_file(${ORVANE_LINUX_SOURCE}/${ORVANE_APP_ID}.service.in ${ORVANE_DBUS_SERVICE_FILE} @ONLY)

# The PNG sizes are drawn from the one scalable icon at build time.
add_executable(render_icons ${ORVANE_LINUX_SOURCE}/render_icons.cpp)
target_link_libraries(render_icons PRIVATE Qt6::Gui Qt6::Svg)
set(ORVANE_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(ORVANE_ICON_PNGS "")
foreach(size IN LISTS ORVANE_ICON_SIZES)
  list(APPEND ORVANE_ICON_PNGS ${ORVANE_LINUX_BINARY}/icons/${size}x${size}/apps/${ORVANE_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${ORVANE_ICON_PNGS}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:render_icons> ${ORVANE_ICON_FILE} ${ORVANE_LINUX_BINARY}/icons ${ORVANE_ICON_SIZES}
  DEPENDS render_icons ${ORVANE_ICON_FILE}
  COMMENT "Drawing the application icon's sizes"
  VERBATIM)
add_custom_target(orvane_icons ALL DEPENDS ${ORVANE_ICON_PNGS})

install(TARGETS orvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ORVANE_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ORVANE_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ORVANE_DBUS_SERVICE_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/services)
install(FILES ${ORVANE_ICON_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(DIRECTORY ${ORVANE_LINUX_BINARY}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# The package installs under the same prefix the files above name, so build
# it with -DCMAKE_INSTALL_PREFIX=/usr for a system package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR Orvane)
set(CPACK_PACKAGE_CONTACT "Orvane <hello@orvane.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Workspace for command-line AI coding agents")
set(CPACK_PACKAGE_DESCRIPTION
  "Runs the Claude, Codex and Gemini command-line agents, dev servers and shells of your code folders in split panes and shows which agent works, waits for you, is done or crashed.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The libraries it links come from dpkg-shlibdeps; Qt's platform plugins,
# git and the session bus are loaded or run, never linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland, git")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-user-session, fonts-jetbrains-mono | fonts-hack | fonts-firacode")
include(CPack)
