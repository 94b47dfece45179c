# The manual pages go with the install; CPack makes a Debian package of the
# whole install: `cpack -G DEB` in the build directory.
include(GNUInstallDirs)
install(FILES ${CMAKE_SOURCE_DIR}/docs/brelvo.1 ${CMAKE_SOURCE_DIR}/docs/brelvo-read.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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
set(CPACK_STRIP_FILES ON)
include(CPack)

if(BRELVO_TESTS)
  # The install used by two unprivileged users, each with options of their own.
  add_test(NAME user_install_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/user_install_test.sh ${CMAKE_BINARY_DIR} ${BRELVO_INSTALL_LIBDIR})
  # The Debian package: its files, its dependencies, and the program it holds.
  # A sanitizer build is no package for anyone, and it costs CI time.
  if(NOT BRELVO_SANITIZE)
    add_test(NAME deb_package_test
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/deb_package_test.sh ${CMAKE_BINARY_DIR})
  endif()
endif()
