# Registers the tests of one test executable with CTest in batches: each batch runs its tests in
# one process. Starting a sanitized process with the widgets costs about two seconds of processor
# time, more than most tests take, so one process per test spent most of a small machine on
# starting processes. A batch gathers consecutive tests of one executable, across its suites,
# while their recorded costs add up to BATCH_SECONDS at most: only a test that long runs alone.
# Every test cleans up after itself, so a suite that follows another in a process sees what it
# would see first (a shuffled run tries that); a suite that cannot is listed as solo.
#
#   cmake -D TEST_EXECUTABLE=... -D TEST_WORKING_DIR=... -D TEST_SOURCE_DIR=... -D COSTS=...
#         -D SOLO=... -D BATCH_SECONDS=... -D RUNNER=... -D OUTPUT=... -P WriteTestBatches.cmake
#
# COSTS is tests/ctest-costs.txt ("name 1 seconds" lines, tests of 10 s or more); a test not in
# it counts as kUnknownSeconds. RUNNER (cmake/run-test-batch.sh) runs each entry and names every
# test a crash interrupted or left unrun. OUTPUT.names gets each test's full name and executable,
# a line each, for running one test by its name.
cmake_minimum_required(VERSION 3.25)

set(kUnknownSeconds 2)
# An entry's time under load runs to several times its recorded cost: its limit is ten times
# that cost, and never less than the suite's default.
set(kTimeoutFactor 10)
set(kLeastTimeout 300)
set(environment "QT_QPA_PLATFORM=offscreen;TESSARIN_SOURCE_DIR=${TEST_SOURCE_DIR}")

# The listing as JSON: the names arrive whole, whatever a parameter's printed value holds.
set(listing_file "${OUTPUT}.listing.json")
file(REMOVE "${listing_file}")
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests "--gtest_output=json:${listing_file}"
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  OUTPUT_VARIABLE listing_output
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE listed
  TIMEOUT 60)
if(NOT listed EQUAL 0 OR NOT EXISTS "${listing_file}")
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${listed}):\n${listing_output}${listing_errors}")
endif()
file(READ "${listing_file}" listing)
file(REMOVE "${listing_file}")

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
# A solo suite's test ends its batch too.
set(batch_solo OFF)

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
    math(EXPR timeout "${batch_tenths} * ${kTimeoutFactor} / 10")
    if(timeout LESS kLeastTimeout)
      set(timeout ${kLeastTimeout})
    endif()
    string(APPEND script
      "add_test([==[${name}]==] [==[${RUNNER}]==] [==[${TEST_EXECUTABLE}]==] [==[${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
      " ENVIRONMENT [==[${environment}]==] COST ${whole}.${tenth} TIMEOUT ${timeout}")
    # A skipped test is the whole entry's outcome only when it is the entry.
    if(count EQUAL 1)
      string(APPEND script " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
    endif()
    string(APPEND script ")\n")
  endif()
  set(batch_names "")
  set(batch_tenths 0)
endmacro()

set(names_text "")
string(JSON suite_count LENGTH "${listing}" testsuites)
math(EXPR last_suite "${suite_count} - 1")
foreach(s RANGE ${last_suite})
  string(JSON suite GET "${listing}" testsuites ${s} name)
  # Each suite's part read once: string(JSON) parses its whole text on every call.
  string(JSON suite_tests GET "${listing}" testsuites ${s} testsuite)
  string(JSON test_count LENGTH "${suite_tests}")
  if(test_count EQUAL 0)
    continue()
  endif()
  math(EXPR last_test "${test_count} - 1")
  foreach(t RANGE ${last_test})
    string(JSON test GET "${suite_tests}" ${t} name)
    # Disabled tests are the children other tests start; CTest never runs them.
    if(suite MATCHES "(^|/)DISABLED_" OR test MATCHES "^DISABLED_")
      continue()
    endif()
    set(full "${suite}.${test}")
    # A name CMake's lists or the filter cannot carry whole is a fault to see, not to lose.
    if(full MATCHES "[][;:]")
      message(FATAL_ERROR "${TEST_EXECUTABLE}: a test name the batches cannot carry: ${full}")
    endif()
    string(APPEND names_text "${full}\t${TEST_EXECUTABLE}\n")
    set(cost ${kUnknownSeconds})
    if(DEFINED "cost_of_${full}")
      set(cost "${cost_of_${full}}")
    endif()
    string(REGEX REPLACE "^([0-9]+)\\.([0-9]).*$" "\\1\\2" cost_tenths "${cost}.0")
    math(EXPR together "${batch_tenths} + ${cost_tenths}")
    list(FIND solo_suites "${suite}" solo)
    if(together GREATER limit_tenths OR solo GREATER -1 OR batch_solo)
      close_batch()
      set(together ${cost_tenths})
    endif()
    list(APPEND batch_names "${full}")
    set(batch_tenths ${together})
    set(batch_solo OFF)
    if(solo GREATER -1)
      set(batch_solo ON)
    endif()
  endforeach()
endforeach()
close_batch()

file(WRITE "${OUTPUT}.names" "${names_text}")
file(WRITE "${OUTPUT}.new" "${script}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
