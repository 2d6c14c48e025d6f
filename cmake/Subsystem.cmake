# The Qt and standard headers nearly every source includes, compiled once per library. The
# tests are left out: their batched sources share these headers already, and a precompiled
# header per test folder made the suite build slower.
function(tessarin_precompiled_headers target)
  if(TESSARIN_PCH)
    target_precompile_headers(${target} PRIVATE
      <QComboBox> <QLabel> <QLineEdit> <QPushButton> <QString> <QStringList> <QWidget>
      <algorithm> <cstdint> <functional> <memory> <string> <vector>)
  endif()
endfunction()

# One static library per subsystem folder. Sources are picked up by glob so that adding a
# file to a subsystem needs no edit here.
function(tessarin_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  tessarin_precompiled_headers(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# One test executable per folder of tests/, every test registered with CTest.
function(tessarin_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  # Test sources share their heavy headers (test framework, widgets, simulators): compiled in
  # batches the suite builds in about half the time. Their helpers in anonymous namespaces then
  # meet in one unit, hence unique names; the fixture classes there trip subobject-linkage.
  set_target_properties(test_${name} PROPERTIES AUTOMOC ON UNITY_BUILD ${TESSARIN_UNITY_TESTS}
                        UNITY_BUILD_BATCH_SIZE 8)
  target_compile_options(test_${name} PRIVATE -Wno-subobject-linkage)
  target_link_libraries(test_${name} PRIVATE test_support ${ARG_DEPS})
  # Names without their parameter's text: CTest keeps each test's cost in a space-separated file,
  # and a name with spaces never finds its cost again, so the longest rows would not run first.
  gtest_discover_tests(test_${name}
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TESSARIN_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()
