# The Debian package of the till (`./run package`): the program and the
# technician's tool in /usr/bin, the desktop entry, the icon in the hicolor
# theme (the SVG, and PNG sizes drawn from it at build time with rsvg-convert),
# the AppStream metainfo and the man pages. The package's dependencies are
# read from the binaries by dpkg-shlibdeps. It installs no maintainer script:
# removing it never touches a till's data folder.

if(WIN32)
  return()
endif()

include(GNUInstallDirs)
# Folders as Debian wants them whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(_pkg ${CMAKE_BINARY_DIR}/packaging)
set(_linux ${CMAKE_SOURCE_DIR}/packaging/linux)
file(MAKE_DIRECTORY ${_pkg})

# Dates of this version: SOURCE_DATE_EPOCH when set, so that a rebuild is the same.
string(TIMESTAMP QUELVO_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP QUELVO_RELEASE_CHANGELOG_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)

configure_file(${_linux}/quelvo-zereraz.1.in ${_pkg}/quelvo-zereraz.1 @ONLY)
configure_file(${_linux}/quelvo-host.1.in ${_pkg}/quelvo-host.1 @ONLY)
configure_file(${_linux}/changelog.in ${_pkg}/changelog @ONLY)
configure_file(${_linux}/${QUELVO_APP_ID}.metainfo.xml.in ${_pkg}/${QUELVO_APP_ID}.metainfo.xml @ONLY)

find_program(GZIP_PROGRAM gzip REQUIRED)
find_program(RSVG_CONVERT rsvg-convert)

# Man pages and the changelog are shipped compressed, without a timestamp.
set(_gzipped)
foreach(_file quelvo-zereraz.1 quelvo-host.1 changelog)
  add_custom_command(OUTPUT ${_pkg}/${_file}.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${_pkg}/${_file}
    DEPENDS ${_pkg}/${_file}
    COMMENT "Compressing ${_file}" VERBATIM)
  list(APPEND _gzipped ${_pkg}/${_file}.gz)
endforeach()

set(_icon_svg ${CMAKE_SOURCE_DIR}/packaging/icons/${QUELVO_EXECUTABLE}.svg)
set(QUELVO_ICON_SIZES 16 24 32 48 64 128 256)
set(_icons)
if(RSVG_CONVERT)
  foreach(_size ${QUELVO_ICON_SIZES})
    set(_png ${_pkg}/icons/${_size}x${_size}/${QUELVO_EXECUTABLE}.png)
    add_custom_command(OUTPUT ${_png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_pkg}/icons/${_size}x${_size}
      COMMAND ${RSVG_CONVERT} -w ${_size} -h ${_size} -o ${_png} ${_icon_svg}
      DEPENDS ${_icon_svg}
      COMMENT "Drawing the ${_size}px icon" VERBATIM)
    list(APPEND _icons ${_png})
    install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
  endforeach()
else()
  message(WARNING "rsvg-convert is missing (librsvg2-bin): the package gets the SVG icon only; run ./run setup")
endif()
add_custom_target(quelvo_package_files ALL DEPENDS ${_gzipped} ${_icons})

install(TARGETS quelvo-zereraz quelvo-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_linux}/${QUELVO_EXECUTABLE}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${_pkg}/${QUELVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_pkg}/quelvo-zereraz.1.gz ${_pkg}/quelvo-host.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_pkg}/changelog.gz ${_linux}/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${QUELVO_EXECUTABLE})


set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QUELVO_EXECUTABLE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quelvo")
set(CPACK_PACKAGE_CONTACT "Quelvo <soporte@quelvo.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "till that sells with and without a connection")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE _arch
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(_arch)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${_arch})
endif()
set(CPACK_DEBIAN_FILE_NAME
  "${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}.deb")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis is the summary above; CPack indents these lines and writes the
# empty one as the paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "QuelvoPOS is the point of sale of a store that sells on the Quelvo
commerce platform. It keeps selling when the connection drops and sends
the sales when it returns, prints receipts on ESC/POS printers, drives
the bank card terminal on a serial cable and lets each employee take over
the till with a PIN.

The package also holds quelvo-host, the technician's tool that tries a
printer or a card terminal without the till.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
