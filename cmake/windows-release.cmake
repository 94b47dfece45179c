# The release of the Windows DLL (scripts/release-windows): the ZIP a user
# downloads, brelvo-VERSION-win32.zip in release/ of this build, with the debug
# file of the DLL beside it. The version is the project's.
set(BRELVO_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
set(BRELVO_RELEASE_ZIP ${BRELVO_RELEASE_DIR}/brelvo-${PROJECT_VERSION}-win32.zip)
set(release_readme ${CMAKE_SOURCE_DIR}/docs/release/README-win32.txt)
set(release_packer ${CMAKE_SOURCE_DIR}/scripts/pack-windows-release)
set(release_licence ${CMAKE_SOURCE_DIR}/LICENSE)
set(release_mingw_notice ${CMAKE_SOURCE_DIR}/docs/release/LICENSE-mingw-w64.txt)
# libjpeg-turbo's install (scripts/build-windows-jpeg) puts its licence and the
# IJG's README.ijg, which the licence refers to, beside its headers' prefix.
get_filename_component(jpeg_prefix ${JPEG_INCLUDE_DIR} DIRECTORY)
set(release_jpeg_licence ${jpeg_prefix}/share/doc/libjpeg-turbo/LICENSE.md)
set(release_jpeg_readme ${jpeg_prefix}/share/doc/libjpeg-turbo/README.ijg)
add_custom_command(
  OUTPUT ${BRELVO_RELEASE_ZIP} ${BRELVO_RELEASE_DIR}/brelvo.dll.debug
  COMMAND bash ${release_packer} ${PROJECT_VERSION} $<TARGET_FILE:brelvo_filter_module>
          $<TARGET_FILE_DIR:brelvo_filter_module>/brelvo.dll.debug ${release_readme} ${release_licence}
          ${release_jpeg_licence} ${release_jpeg_readme} ${release_mingw_notice} ${BRELVO_RELEASE_DIR}
  DEPENDS brelvo_filter_module ${release_readme} ${release_licence} ${release_jpeg_licence} ${release_jpeg_readme}
          ${release_mingw_notice} ${release_packer}
  COMMENT "Packing brelvo-${PROJECT_VERSION}-win32.zip"
  VERBATIM)
add_custom_target(brelvo_release DEPENDS ${BRELVO_RELEASE_ZIP})
