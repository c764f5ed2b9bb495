# What `cmake --install` puts beside the brix program (src/start installs the
# program itself), and the Debian package that CPack makes from it.
#
# The documentation keeps the layout of the source tree under
# <prefix>/share/doc/brix: README.md, docs/ (the user guide) and examples/,
# so the links between them still work once installed. Both folders are
# copied whole at install time, so a new guide page or example needs no
# change here.

include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# OPTIONAL: a tree without the guide still installs.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs OPTIONAL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package: `cmake --build <build folder> --target package`, or the
# workflow preset "package", which leaves build/package/brix_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brix)
set(CPACK_PACKAGE_VENDOR "brix developers")
set(CPACK_PACKAGE_CONTACT "brix developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interpreter of the BRIX 3 scripting language")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "BRIX 3 is a small scripting language that is run straight from its text.\n"
    "The brix program runs main.BRIX from the folder it is started in, or\n"
    "writes an interactive shell there when there is none. Programs have\n"
    "console input and output, files and folders, list and object text,\n"
    "base64, an LZ77 compressor and a pixel window with key input.\n"
    "The user guide and example programs are in /usr/share/doc/brix.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "brix developers")
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The libraries the program is linked with become Depends, as dpkg-shlibdeps
# finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SDL2 window library is opened only when a program opens a window, so
# it is no hard dependency: without it every other program still runs.
get_property(brix_window_backend GLOBAL PROPERTY BRIX_WINDOW_BACKEND)
if(brix_window_backend STREQUAL "sdl")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libsdl2-2.0-0)
endif()

include(CPack)
