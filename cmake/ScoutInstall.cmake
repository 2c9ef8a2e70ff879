# What `cmake --install` puts in a prefix, by the XDG conventions: the
# program in bin/, its resource folder (as built, demo packets and fonts
# included) in share/morvane-scout/, where the program looks when no res/
# folder stands beside it, a desktop entry (naming the installed program by
# its full path) and its icon, and the udev rule
# for a packager to place in /etc/udev/rules.d or /usr/lib/udev/rules.d.
install(TARGETS morvane-scout RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY "${SCOUT_RESOURCE_ROOT}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/morvane-scout")
# The desktop entry names the installed program by its full path, known only
# at install time (cmake --install --prefix): ScoutDesktopEntry.cmake.
install(CODE "
  set(scout_desktop_source \"${CMAKE_SOURCE_DIR}/dist/morvane-scout.desktop\")
  set(scout_binary_dir \"${CMAKE_BINARY_DIR}\")
  set(scout_bindir \"${CMAKE_INSTALL_BINDIR}\")
  set(scout_datadir \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/ScoutDesktopEntry.cmake\")")
install(FILES "${CMAKE_SOURCE_DIR}/dist/morvane-scout.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

# The icon also as pixels, for the menus that take no SVG.
set(scout_icon_png "${CMAKE_BINARY_DIR}/icons/128x128/morvane-scout.png")
add_custom_command(
  OUTPUT "${scout_icon_png}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/icons/128x128"
  COMMAND ${RSVG_CONVERT} --format=png --width=128 --height=128 --output "${scout_icon_png}"
          "${CMAKE_SOURCE_DIR}/dist/morvane-scout.svg"
  DEPENDS "${CMAKE_SOURCE_DIR}/dist/morvane-scout.svg"
  VERBATIM)
add_custom_target(scout-icon DEPENDS "${scout_icon_png}")
add_dependencies(morvane-scout scout-icon)
install(FILES "${scout_icon_png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps")
