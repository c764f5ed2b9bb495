# How brix gets raylib 5: built from its sources as part of brix's build
# (BRIX_RAYLIB_SOURCE, BRIX_FETCH_RAYLIB), or an installed one found by its
# CMake package configuration or by pkg-config.
#
# The version is always read from the raylib.h that the build will compile
# against, never from the package files: raylib 5.0's installed config and
# raylib.pc both say 4.5.0.

# The official release archive that BRIX_FETCH_RAYLIB downloads.
set(BRIX_RAYLIB_RELEASE_URL "https://github.com/raysan5/raylib/archive/refs/tags/5.0.tar.gz")

# Sets <out_variable> to "MAJOR.MINOR" as raylib.h in one of the folders
# <include_folders> defines it, or to "" when none of them holds a raylib.h
# that says.
function(brix_raylib_header_version out_variable include_folders)
  set(version "")
  foreach(folder IN LISTS include_folders)
    if(EXISTS "${folder}/raylib.h")
      file(STRINGS "${folder}/raylib.h" lines REGEX "^#define[ \t]+RAYLIB_VERSION_(MAJOR|MINOR)[ \t]+[0-9]+")
      set(major "")
      set(minor "")
      foreach(line IN LISTS lines)
        if(line MATCHES "RAYLIB_VERSION_MAJOR[ \t]+([0-9]+)")
          set(major ${CMAKE_MATCH_1})
        elseif(line MATCHES "RAYLIB_VERSION_MINOR[ \t]+([0-9]+)")
          set(minor ${CMAKE_MATCH_1})
        endif()
      endforeach()
      if(NOT major STREQUAL "" AND NOT minor STREQUAL "")
        set(version "${major}.${minor}")
        break()
      endif()
    endif()
  endforeach()
  set(${out_variable} "${version}" PARENT_SCOPE)
endfunction()

# An installed raylib found through CMake's package search or pkg-config
# links its own static archive without the libraries the archive needs
# (both list those only for static linking): add them.
function(brix_raylib_add_static_libraries target location static_flags)
  if(location MATCHES "\\.a$" AND static_flags)
    set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${static_flags})
  endif()
endfunction()

# Looks for an installed raylib 5.x: its CMake package configuration first,
# then pkg-config. Sets <out_target> to the target to link (or "") and
# <out_version> to the version its raylib.h states.
function(brix_find_installed_raylib out_target out_version)
  set(${out_target} "" PARENT_SCOPE)
  set(${out_version} "" PARENT_SCOPE)

  find_package(raylib CONFIG QUIET)
  if(raylib_FOUND AND TARGET raylib)
    get_target_property(folders raylib INTERFACE_INCLUDE_DIRECTORIES)
    if(NOT folders)
      set(folders "${raylib_INCLUDE_DIRS}")
    endif()
    brix_raylib_header_version(version "${folders}")
    if(version VERSION_GREATER_EQUAL 5 AND version VERSION_LESS 6)
      get_target_property(location raylib IMPORTED_LOCATION)
      brix_raylib_add_static_libraries(raylib "${location}" "${PC_RAYLIB_STATIC_LDFLAGS}")
      brix_make_global(raylib)
      set(${out_target} ${brix_global_target} PARENT_SCOPE)
      set(${out_version} ${version} PARENT_SCOPE)
      return()
    endif()
  endif()

  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(BRIX_RAYLIB QUIET IMPORTED_TARGET GLOBAL raylib)
    if(BRIX_RAYLIB_FOUND)
      # raylib.pc may leave out an include folder the compiler searches anyway.
      find_path(BRIX_RAYLIB_HEADER_FOLDER raylib.h HINTS ${BRIX_RAYLIB_INCLUDE_DIRS} NO_CACHE)
      brix_raylib_header_version(version "${BRIX_RAYLIB_INCLUDE_DIRS};${BRIX_RAYLIB_HEADER_FOLDER}")
      if(version VERSION_GREATER_EQUAL 5 AND version VERSION_LESS 6)
        list(GET BRIX_RAYLIB_LINK_LIBRARIES 0 location)
        brix_raylib_add_static_libraries(PkgConfig::BRIX_RAYLIB "${location}" "${BRIX_RAYLIB_STATIC_LDFLAGS}")
        set(${out_target} PkgConfig::BRIX_RAYLIB PARENT_SCOPE)
        set(${out_version} ${version} PARENT_SCOPE)
      endif()
    endif()
  endif()
endfunction()

# Unpacks the archive <archive> into <folder>/raylib-src (again only when the
# archive changed) and sets <out_folder> to the raylib source folder in it.
function(brix_unpack_raylib archive folder out_folder)
  file(SHA256 "${archive}" digest)
  set(unpacked "${folder}/raylib-src")
  set(stamp "${folder}/raylib-src.sha256")
  set(old_digest "")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" old_digest)
  endif()
  if(NOT old_digest STREQUAL digest OR NOT EXISTS "${unpacked}")
    file(REMOVE_RECURSE "${unpacked}")
    file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${unpacked}")
    file(WRITE "${stamp}" "${digest}")
  endif()
  # The release archives hold one top folder (raylib-5.0/).
  file(GLOB top LIST_DIRECTORIES true "${unpacked}/*")
  list(LENGTH top count)
  if(count EQUAL 1 AND IS_DIRECTORY "${top}")
    set(${out_folder} "${top}" PARENT_SCOPE)
  else()
    set(${out_folder} "${unpacked}" PARENT_SCOPE)
  endif()
endfunction()

# Builds raylib from <source> (a source folder or a .tar.gz release archive;
# empty with BRIX_FETCH_RAYLIB to download the official 5.0 archive) as a
# static library inside brix's build. Sets <out_target> to the target to link
# and <out_version> to the version its raylib.h states; stops the configure
# with an error when the sources are not raylib 5.
function(brix_build_raylib source out_target out_version)
  set(work "${CMAKE_BINARY_DIR}/_deps")
  if(source STREQUAL "")
    # A download is only another way to get the same archive.
    set(source "${work}/raylib-5.0.tar.gz")
    if(NOT EXISTS "${source}")
      message(STATUS "raylib: downloading ${BRIX_RAYLIB_RELEASE_URL}")
      file(DOWNLOAD "${BRIX_RAYLIB_RELEASE_URL}" "${source}.part" TLS_VERIFY ON STATUS status)
      list(GET status 0 code)
      if(NOT code EQUAL 0)
        file(REMOVE "${source}.part")
        list(GET status 1 reason)
        message(FATAL_ERROR "raylib: cannot download ${BRIX_RAYLIB_RELEASE_URL}: ${reason}")
      endif()
      file(RENAME "${source}.part" "${source}")
    endif()
  endif()
  get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
  if(IS_DIRECTORY "${source}")
    set(folder "${source}")
  elseif(EXISTS "${source}")
    brix_unpack_raylib("${source}" "${work}" folder)
  else()
    message(FATAL_ERROR "raylib: BRIX_RAYLIB_SOURCE names ${source}, which does not exist")
  endif()
  brix_raylib_header_version(version "${folder}/src")
  if(NOT (version VERSION_GREATER_EQUAL 5 AND version VERSION_LESS 6) OR NOT EXISTS "${folder}/CMakeLists.txt")
    message(FATAL_ERROR "raylib: ${source} holds no raylib 5 sources (found raylib.h version \"${version}\")")
  endif()
  message(STATUS "raylib: building it from ${source}")

  # Only what the window needs: no examples, no audio, no 3D models; and no
  # hotkeys that write files (F12 screenshot, Ctrl+F12 GIF recording), which
  # would take keys from programs and leave files in their folders.
  set(BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
  set(CUSTOMIZE_BUILD ON CACHE BOOL "" FORCE)
  set(USE_AUDIO OFF CACHE BOOL "" FORCE)
  set(SUPPORT_MODULE_RAUDIO OFF CACHE BOOL "" FORCE)
  set(SUPPORT_MODULE_RMODELS OFF CACHE BOOL "" FORCE)
  set(SUPPORT_SCREEN_CAPTURE OFF CACHE BOOL "" FORCE)
  set(SUPPORT_GIF_RECORDING OFF CACHE BOOL "" FORCE)
  set(SUPPORT_EVENTS_AUTOMATION OFF CACHE BOOL "" FORCE)
  # raylib is third-party C code: brix's warnings-as-errors and sanitizer
  # flags are not for it. The folder's flags are set aside while it is
  # added, since subfolders take theirs from here.
  get_directory_property(saved_compile_options COMPILE_OPTIONS)
  get_directory_property(saved_link_options LINK_OPTIONS)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS "")
  # EXCLUDE_FROM_ALL: built only because brix links it, and raylib's own
  # install rules stay out of brix's install and package.
  add_subdirectory("${folder}" "${work}/raylib-build" EXCLUDE_FROM_ALL SYSTEM)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${saved_compile_options}" LINK_OPTIONS "${saved_link_options}")

  # The tests install this raylib into a prefix of their own.
  set_property(GLOBAL PROPERTY BRIX_RAYLIB_BUILD_FOLDER "${work}/raylib-build")
  set(${out_target} raylib PARENT_SCOPE)
  set(${out_version} ${version} PARENT_SCOPE)
endfunction()
