# ov_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable, registered twice with ctest: whole, as one test that runs every case
# in one process the way a host calls the kit (label "whole"), and case by case, each in its own
# process (label "case"). `ctest -LE case` runs each binary whole; `ctest -LE whole` runs the cases.
function(ov_add_test name)
  if(NOT OV_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE OV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "OV_SOURCE_DIR=${PROJECT_SOURCE_DIR}" LABELS case)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "OV_SOURCE_DIR=${PROJECT_SOURCE_DIR}" LABELS whole TIMEOUT 1800)
endfunction()

# ov_shared_deliverable(<name> CORE <core> [LIBS <targets...>])
# A deliverable shared library built from the whole-archive of its static core, so that the
# exported C functions (marked with default visibility) are all kept. Its users get the core's
# include directories. `cmake --install` installs it with the kit, with the `include/` folder next
# to its core and the shared libraries it needs.
function(ov_shared_deliverable name)
  if(OV_FUZZ)
    return()  # fuzz targets link the static cores
  endif()
  cmake_parse_arguments(D "" "" "CORE;LIBS" ${ARGN})
  add_library(${name} SHARED ${PROJECT_SOURCE_DIR}/cmake/empty.cc)
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${D_CORE}>" ${D_LIBS})
  target_include_directories(${name} INTERFACE
    $<BUILD_INTERFACE:$<TARGET_PROPERTY:${D_CORE},INTERFACE_INCLUDE_DIRECTORIES>>)
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name})
  # Only the C exports leave the library: C++ symbols (standard-library templates that the
  # headers mark visible) stay local.
  target_link_options(${name} PRIVATE -Wl,--no-undefined
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/deliverable.map)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/deliverable.map)
  ov_kit_add(${name} ${D_CORE})  # installed with the kit (OvInstall.cmake)
endfunction()
