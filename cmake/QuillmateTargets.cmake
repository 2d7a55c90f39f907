# One static library per source folder: every .cpp of the folder goes in, so adding a file needs no
# edit here. Dependencies point down only (platform, common, dbcommon, database, Network, app, ...).
function(quillmate_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # A folder's main.cpp is its program's entry point, never part of the library.
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# The tests of one folder: tests/<folder>/*.cpp become one executable, labelled with the folder for
# `ctest -L <folder>`. By default each test runs as its own process, so process-wide objects start fresh.
# ONE_PROCESS runs the whole executable as one test, for suites that share something costly to start
# (the stand-in marketplace): start it once in a testing::Environment. LABEL gives another label than
# the folder's name, so that e.g. tests/network_live (one process, against the stand-in marketplace) and
# tests/network (one process per test) both answer `ctest -L network`.
function(quillmate_tests folder)
  cmake_parse_arguments(ARG "ONE_PROCESS" "LABEL" "DEPENDS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL ${folder})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  set(target test_${folder})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} testsupport GTest::gtest GTest::gmock)
  if(ARG_ONE_PROCESS)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 600)
  else()
    gtest_discover_tests(${target}
      DISCOVERY_TIMEOUT 60
      NO_PRETTY_VALUES
      PROPERTIES LABELS ${ARG_LABEL})
  endif()
endfunction()
