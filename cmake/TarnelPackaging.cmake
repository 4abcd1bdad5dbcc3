# Installing (`make install`, `cmake --install`) and the Debian package (`make package`, CPack).
include(GNUInstallDirs)

set(TARNEL_APP_ID org.tarnel.Tarnel)
set(TARNEL_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# The binary links no library of its own: no run path to search.
set_property(TARGET tarnel PROPERTY INSTALL_RPATH "")
install(TARGETS tarnel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TARNEL_PACKAGING_DIR}/${TARNEL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TARNEL_PACKAGING_DIR}/${TARNEL_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TARNEL_PACKAGING_DIR}/${TARNEL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarnel")
set(CPACK_PACKAGE_CONTACT "Tarnel developers <tarnel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video converter with a Russian interface")
set(CPACK_PACKAGE_DESCRIPTION
    "Converts videos and whole folders of them with ffmpeg, one job after another, with presets\n\
for a car's factory head unit (Skoda Columbus), general MP4 and audio-only outputs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the binary links (Qt, the C++ runtime) come from dpkg-shlibdeps; what it
# loads at run time is listed here: the QML modules the window imports, the platform plugins
# (X11, Wayland), the SVG icon engine, the external tools and the fonts the style names.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, \
qml6-module-qtquick, qml6-module-qtquick-window, qml6-module-qtquick-layouts, \
qml6-module-qtquick-templates, qml6-module-qtquick-controls, \
qt6-qpa-plugins, qt6-wayland, libqt6svg6, ffmpeg, \
fonts-inter, fonts-comfortaa, fonts-noto-mono, fonts-noto-core, fonts-material-design-icons-iconfont")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
include(CPack)
