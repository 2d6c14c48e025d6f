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
  # Registered in batches run one process each (cmake/WriteTestBatches.cmake), written anew
  # whenever the executable or the record of test costs changes. Names carry no parameter's
  # text: CTest keeps each entry's cost in a space-separated file.
  set(batches ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_batches.cmake)
  set(costs ${PROJECT_SOURCE_DIR}/tests/ctest-costs.txt)
  set(solo ${PROJECT_SOURCE_DIR}/tests/solo-suites.txt)
  add_custom_command(OUTPUT ${batches}
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:test_${name}>
            -D TEST_WORKING_DIR=${CMAKE_BINARY_DIR}/bin
            -D TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}
            -D COSTS=${costs} -D SOLO=${solo} -D BATCH_SECONDS=${TESSARIN_TEST_BATCH_SECONDS}
            -D RUNNER=${PROJECT_SOURCE_DIR}/cmake/run-test-batch.sh -D OUTPUT=${batches}
            -P ${PROJECT_SOURCE_DIR}/cmake/WriteTestBatches.cmake
    DEPENDS test_${name} ${costs} ${solo} ${PROJECT_SOURCE_DIR}/cmake/WriteTestBatches.cmake
            ${PROJECT_SOURCE_DIR}/cmake/run-test-batch.sh
    COMMENT "Listing the tests of test_${name}"
    VERBATIM)
  add_custom_target(test_${name}_batches ALL DEPENDS ${batches})
  # CTest reads the batches once they are built; before that each folder shows one failing entry.
  set(include ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_include.cmake)
  file(WRITE ${include}
    "if(EXISTS [==[${batches}]==])\n"
    "  include([==[${batches}]==])\n"
    "else()\n"
    "  add_test(test_${name}_NOT_BUILT test_${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()
