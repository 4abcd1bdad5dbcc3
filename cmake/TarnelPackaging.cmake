# Installing (`make install`, `cmake --install`) and the Debian package (`make package`, CPack).
include(GNUInstallDirs)

set(TARNEL_APP_ID org.tarnel.Tarnel)
set(TARNEL_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# The binary links no library of its own: no run path to search.
set_property(TARGET tarnel PROPERTY INSTALL_RPATH "")
install(TARGETS tarnel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (`cmake --install --strip`, the package) also drops the compilers' notes
# (.comment), which nothing reads at run time.
find_program(TARNEL_OBJCOPY NAMES objcopy ${CMAKE_OBJCOPY})
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND ${TARNEL_OBJCOPY} --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tarnel\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
")
install(FILES ${TARNEL_PACKAGING_DIR}/${TARNEL_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TARNEL_PACKAGING_DIR}/${TARNEL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon at the theme's fixed sizes, drawn from the SVG at build time.
add_executable(tarnel_render_icon ${TARNEL_PACKAGING_DIR}/render-icon.cpp)
target_link_libraries(tarnel_render_icon PRIVATE Qt6::Gui)
set(tarnel_generated)
foreach(size 48 128 256)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${TARNEL_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND tarnel_render_icon ${TARNEL_PACKAGING_DIR}/${TARNEL_APP_ID}.svg ${size} ${png}
    DEPENDS tarnel_render_icon ${TARNEL_PACKAGING_DIR}/${TARNEL_APP_ID}.svg
    VERBATIM)
  list(APPEND tarnel_generated ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The manual page (English, and Russian for a Russian locale) and the changelog, compressed as
# Debian wants them: at the highest level, with no name or time stamp inside.
find_program(TARNEL_GZIP gzip REQUIRED)
foreach(doc tarnel.1 tarnel.ru.1 changelog)
  set(gz ${CMAKE_BINARY_DIR}/doc/${doc}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND sh -c "${TARNEL_GZIP} -9nc \"$1\" > \"$2\"" _ ${TARNEL_PACKAGING_DIR}/${doc} ${gz}
    DEPENDS ${TARNEL_PACKAGING_DIR}/${doc}
    VERBATIM)
  list(APPEND tarnel_generated ${gz})
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/doc/tarnel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/doc/tarnel.ru.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1 RENAME tarnel.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz ${TARNEL_PACKAGING_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnel)
# Everything `make install` and the package need besides the program (not needed by `make run`).
add_custom_target(tarnel_data ALL DEPENDS ${tarnel_generated})

# The menu entry and the D-Bus service name the program where this installation puts it, known
# only when installing (`cmake --install --prefix`, the package's /usr): written straight into
# place (nothing is written into the build folder while installing, which may run as root) and
# listed in the install manifest like every other file. Under /usr the entry names the program
# by itself, as Debian's entries do; under any other prefix by its full path, so the entry works
# whether or not that prefix's bin is on PATH.
install(CODE "
  set(bindir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(exec \"\${bindir}/tarnel\")
  set(entry_exec \"\${exec}\")
  if(bindir STREQUAL \"/usr/bin\")
    set(entry_exec tarnel)
  endif()
  file(READ ${TARNEL_PACKAGING_DIR}/${TARNEL_APP_ID}.service.in service)
  string(REPLACE \"@TARNEL_EXEC@\" \"\${exec}\" service \"\${service}\")
  file(READ ${TARNEL_PACKAGING_DIR}/${TARNEL_APP_ID}.desktop entry)
  string(REPLACE \"\nExec=tarnel \" \"\nExec=\${entry_exec} \" entry \"\${entry}\")
  string(REPLACE \"\nTryExec=tarnel\n\" \"\nTryExec=\${entry_exec}\n\" entry \"\${entry}\")
  foreach(pair \"dbus-1/services/${TARNEL_APP_ID}.service;service\"
               \"applications/${TARNEL_APP_ID}.desktop;entry\")
    list(GET pair 0 rel)
    list(GET pair 1 var)
    set(dest \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/\${rel}\")
    message(STATUS \"Installing: \${dest}\")
    file(WRITE \"\${dest}\" \"\${\${var}}\")
    file(CHMOD \"\${dest}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${dest}\")
  endforeach()
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarnel")
# The project has no public address yet: the reserved domain "invalid" (RFC 2606) says so and
# reaches no stranger. See the README.
set(CPACK_PACKAGE_CONTACT "Tarnel developers <tarnel@tarnel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video converter with a Russian interface")
# The long description: lines of at most 80 characters (Debian's tools show them as they are).
set(CPACK_PACKAGE_DESCRIPTION
    "Converts videos and whole folders of them with ffmpeg, one job after another.\n\
Presets for a car's factory head unit (Skoda Columbus), general MP4 and\n\
audio-only outputs; the audio track to keep is chosen by language.\n\
The interface is in Russian.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the binary links (Qt, the C++ runtime, xcb) come from dpkg-shlibdeps. What it
# loads at run time is listed by need:
# - Depends, without which it cannot work: the QML modules the window imports, the X11 platform
#   plugin, ffmpeg (every conversion and probe runs it), and the four fonts the window draws
#   with (Theme: Inter for text, Comfortaa for the logo, Noto Sans Mono for numbers and commands;
#   the Material Icons font for every symbol).
# - Recommends, what makes it better where it applies: the native Wayland plugin (without it a
#   Wayland session shows the window through XWayland), the SVG icon engine (the window's icon),
#   Qt's Russian catalogue (its own dialogs' buttons).
# - Suggests: Noto's wide coverage of other scripts, for file names in them (the window's fonts
#   cover Latin, Cyrillic and Greek; fontconfig falls back to DejaVu for the rest).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, \
qml6-module-qtquick, qml6-module-qtquick-window, qml6-module-qtquick-layouts, \
qml6-module-qtquick-templates, qml6-module-qtquick-controls, qt6-qpa-plugins, ffmpeg, \
fonts-inter, fonts-comfortaa, fonts-noto-mono, fonts-material-design-icons-iconfont")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, libqt6svg6, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fonts-noto-core")
set(CPACK_STRIP_FILES ON)
include(CPack)
