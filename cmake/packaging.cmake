# The Debian package (scripts/package.sh builds it): CPack's DEB generator over the
# install rules. The shared-library scan finds the libraries' packages; what the scan
# cannot see is named here: a font with Chinese characters for the shipped Chinese
# texts (a smaller one first, either will do).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_CONTACT "The Velmora developers <velmora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video cutter and joiner (window and command line)")
set(CPACK_PACKAGE_DESCRIPTION
    "Velmora cuts a range out of a video file and joins several video files into one,\n"
    "by stream copy or by re-encoding into one of seven output profiles (MP4 with\n"
    "MPEG-4 or H.264, AVI, FLV, WMV, MOV, MKV). The window previews any position of a\n"
    "file; velmora-cli runs the same engine and job rules without a window.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
include(CPack)
