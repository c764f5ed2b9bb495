# Profile-guided optimisation (BRIX_PGO): brix is first built instrumented,
# in <build>/profile-train, and run on the bench workloads and the script
# test programs (bench/train.py); the real build is then compiled with the
# profile those runs record in <build>/profile-data, so the compiler lays
# out and inlines the interpreter's hot paths for how BRIX programs really
# run. It builds the sources twice. GCC only; without GCC or python3 the
# build goes on without a profile.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(STATUS "BRIX_PGO: needs GCC; building without a profile")
  return()
endif()
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  message(STATUS "BRIX_PGO: needs python3 to run the training programs; building without a profile")
  return()
endif()

set(BRIX_PROFILE_TRAIN_DIR ${CMAKE_BINARY_DIR}/profile-train)
set(BRIX_PROFILE_DATA_DIR ${CMAKE_BINARY_DIR}/profile-data)
set(BRIX_PROFILE_STAMP ${BRIX_PROFILE_DATA_DIR}/trained.stamp)
set(BRIX_PROFILE_TRAIN_BRIX ${BRIX_PROFILE_TRAIN_DIR}/src/start/brix)

# The profile's file names are the object files' paths below each build
# folder, so the instrumented objects and the optimised ones match.
include(ExternalProject)
ExternalProject_Add(brix_profile_build
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${BRIX_PROFILE_TRAIN_DIR}
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
    "-DCMAKE_CXX_FLAGS=-fprofile-generate=${BRIX_PROFILE_DATA_DIR} -fprofile-update=single -fprofile-prefix-path=${BRIX_PROFILE_TRAIN_DIR}"
    # The weak reference in start/leave.h alone would not link it in.
    -DCMAKE_EXE_LINKER_FLAGS=-Wl,--undefined=__gcov_dump
    -DBRIX_TESTS=OFF -DBRIX_BENCH=OFF -DBRIX_PGO=OFF -DBRIX_WERROR=OFF
    -DBRIX_RAYLIB_SOURCE=${BRIX_RAYLIB_SOURCE}
  BUILD_BYPRODUCTS ${BRIX_PROFILE_TRAIN_BRIX}
  INSTALL_COMMAND ""
  # Its sources are brix's own: CMake cannot see them change, so its build
  # (quick when nothing changed) runs every time.
  BUILD_ALWAYS ON)

file(GLOB_RECURSE BRIX_TRAINING_PROGRAMS CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/bench/workloads/*.BRIX ${PROJECT_SOURCE_DIR}/tests/scripts/*.BRIX)
add_custom_command(
  OUTPUT ${BRIX_PROFILE_STAMP}
  # A fresh profile for every new instrumented build: old counts would no
  # longer match the code.
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${BRIX_PROFILE_DATA_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BRIX_PROFILE_DATA_DIR}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/bench/train.py ${BRIX_PROFILE_TRAIN_BRIX}
  COMMAND ${CMAKE_COMMAND} -E touch ${BRIX_PROFILE_STAMP}
  DEPENDS ${BRIX_PROFILE_TRAIN_BRIX} ${PROJECT_SOURCE_DIR}/bench/train.py ${PROJECT_SOURCE_DIR}/bench/count.py
          ${BRIX_TRAINING_PROGRAMS}
  COMMENT "Running the training programs for brix's profile"
  VERBATIM)
add_custom_target(brix_profile DEPENDS ${BRIX_PROFILE_STAMP})
add_dependencies(brix_profile brix_profile_build)

# For the targets of the real build: compiled with the profile, and again
# whenever it is recorded anew, never from a compiler cache (which cannot
# always tell which profile a compile read). A function never run in
# training is optimised as without a profile, not for size; one whose
# source changed after the training run (an edit while the build ran) is
# only warned about, as GCC would otherwise stop the build there.
set(BRIX_PROFILE_USE_FLAGS -fprofile-use=${BRIX_PROFILE_DATA_DIR} -fprofile-partial-training
    -fprofile-prefix-path=${CMAKE_BINARY_DIR} -Wno-missing-profile -Wno-error=coverage-mismatch)
function(brix_use_profile target)
  target_compile_options(${target} PRIVATE ${BRIX_PROFILE_USE_FLAGS})
  # With link-time optimisation the code is optimised again when linked.
  target_link_options(${target} PRIVATE ${BRIX_PROFILE_USE_FLAGS})
  add_dependencies(${target} brix_profile)
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "")
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  list(TRANSFORM sources PREPEND ${folder}/ REGEX "^[^/]")
  set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS ${BRIX_PROFILE_STAMP})
endfunction()
