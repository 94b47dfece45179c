# The manual page goes with the install; CPack makes a Debian package of the
# whole install: `cpack -G DEB` in the build directory.
include(GNUInstallDirs)
install(FILES ${CMAKE_SOURCE_DIR}/docs/brelvo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME brelvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns a picture into a sheet of QR symbols with the Brelvo filter")
set(CPACK_PACKAGE_DESCRIPTION
  "brelvo runs the Brelvo output filter on pictures the way a paint program would:\n\
the picture is compressed to JPEG, wrapped in the content record that Japanese\n\
mobile handsets read, and split over up to 16 QR symbols joined by Structured\n\
Append, which come out as one sheet in a PNG file.")
set(CPACK_PACKAGE_CONTACT "Brelvo maintainers <maintainers@brelvo.invalid>")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies come from the libraries the program and the filter link;
# their private platform library is found in the package itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_PREFIX}/${BRELVO_INSTALL_LIBDIR})
# The picture loader reads BMP, GIF and TIFF through modules that no library
# links against: name their package too.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgdk-pixbuf-2.0-0")
set(CPACK_STRIP_FILES ON)
include(CPack)
