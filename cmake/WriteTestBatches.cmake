# Registers the tests of one test executable with CTest in batches: each batch runs its tests in
# one process. Starting a sanitized process with the widgets costs about two seconds of processor
# time, more than most tests take, so one process per test spent most of a small machine on
# starting processes. A test that takes a while runs alone (the record's figures), and a batch
# never leaves its test suite, so its fixtures and names stay together.
#
#   cmake -D TEST_EXECUTABLE=... -D TEST_WORKING_DIR=... -D TEST_SOURCE_DIR=... -D COSTS=...
#         -D SOLO=... -D BATCH_SECONDS=... -D OUTPUT=... -P WriteTestBatches.cmake
#
# COSTS is tests/ctest-costs.txt ("name 1 seconds" lines, tests of 10 s or more); a test not in
# it counts as kUnknownSeconds.
cmake_minimum_required(VERSION 3.25)

set(kUnknownSeconds 2)
set(environment "QT_QPA_PLATFORM=offscreen;TESSARIN_SOURCE_DIR=${TEST_SOURCE_DIR}")

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE listed
  TIMEOUT 60)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${listed}):\n${listing}${listing_errors}")
endif()

if(EXISTS "${COSTS}")
  file(STRINGS "${COSTS}" cost_lines)
  foreach(line IN LISTS cost_lines)
    if(line MATCHES "^([^ ]+) [0-9]+ ([0-9.]+)$")
      set("cost_of_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endif()

# Suites whose tests each need a process of their own (tests/solo-suites.txt).
set(solo_suites "")
if(EXISTS "${SOLO}")
  file(STRINGS "${SOLO}" solo_lines)
  foreach(line IN LISTS solo_lines)
    if(line MATCHES "^([^# ][^ ]*)")
      list(APPEND solo_suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

# CMake's arithmetic is integral: costs are kept in tenths of a second.
math(EXPR limit_tenths "${BATCH_SECONDS} * 10")
set(script "")
set(batch_names "")
set(batch_tenths 0)
set(batch_suite "")

# Adds the batch gathered so far to the script and starts an empty one.
macro(close_batch)
  list(LENGTH batch_names count)
  if(count GREATER 0)
    list(GET batch_names 0 first)
    string(JOIN ":" filter ${batch_names})
    if(count EQUAL 1)
      set(name "${first}")
    else()
      math(EXPR more "${count} - 1")
      set(name "${first}+${more}")
    endif()
    math(EXPR whole "${batch_tenths} / 10")
    math(EXPR tenth "${batch_tenths} % 10")
    string(APPEND script
      "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
      " ENVIRONMENT [==[${environment}]==] COST ${whole}.${tenth}")
    # A skipped test is the whole entry's outcome only when it is the entry.
    if(count EQUAL 1)
      string(APPEND script " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
    endif()
    string(APPEND script ")\n")
  endif()
  set(batch_names "")
  set(batch_tenths 0)
endmacro()

string(REPLACE "\n" ";" listing_lines "${listing}")
set(suite "")
foreach(line IN LISTS listing_lines)
  # Parameterised tests carry their value after "#"; the names need none of it.
  string(REGEX REPLACE "[ ]*#.*$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    continue()
  endif()
  string(STRIP "${line}" test)
  # Disabled tests are the children other tests start; CTest never runs them.
  if(suite MATCHES "(^|/)DISABLED_" OR test MATCHES "^DISABLED_")
    continue()
  endif()
  set(full "${suite}.${test}")
  set(cost ${kUnknownSeconds})
  if(DEFINED "cost_of_${full}")
    set(cost "${cost_of_${full}}")
  endif()
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]).*$" "\\1\\2" cost_tenths "${cost}.0")
  math(EXPR together "${batch_tenths} + ${cost_tenths}")
  list(FIND solo_suites "${suite}" solo)
  if(NOT suite STREQUAL batch_suite OR together GREATER limit_tenths OR solo GREATER -1)
    close_batch()
    set(batch_suite "${suite}")
    set(together ${cost_tenths})
  endif()
  list(APPEND batch_names "${full}")
  set(batch_tenths ${together})
endforeach()
close_batch()

file(WRITE "${OUTPUT}.new" "${script}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
