# PkgConfig::TINYXML: the TinyXML the program calls. The Release build links the system's
# library. The sanitized and fuzz builds compile the source of that very package (Debian's, its
# patches applied; tools/fetch-tinyxml.sh unpacks it into .deps/) with the project's flags, so
# the sanitizers see every read inside it and libFuzzer its coverage.
if(NOT (TESSARIN_SANITIZE OR TESSARIN_FUZZING))
  pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
  return()
endif()

execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/fetch-tinyxml.sh RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0)
  message(FATAL_ERROR "TinyXML's source is not there to instrument: tools/fetch-tinyxml.sh said why above")
endif()
set(tinyxml_dir ${PROJECT_SOURCE_DIR}/.deps/tinyxml)
# The files and the definition of the package's own build (debian/rules).
set(tinyxml_sources
  ${tinyxml_dir}/tinyxml.cpp ${tinyxml_dir}/tinyxmlparser.cpp ${tinyxml_dir}/tinyxmlerror.cpp)
add_library(tinyxml_instrumented STATIC ${tinyxml_sources})
target_compile_definitions(tinyxml_instrumented PRIVATE TIXML_USE_STL)
target_include_directories(tinyxml_instrumented PRIVATE ${tinyxml_dir})
# The callers include the system's header, the same file (and the same compiler command lines,
# so the compiler cache serves every build alike).
file(SHA256 ${tinyxml_dir}/tinyxml.h fetched_header)
file(SHA256 /usr/include/tinyxml.h system_header)
if(NOT fetched_header STREQUAL system_header)
  message(FATAL_ERROR "${tinyxml_dir} is not the source of the installed TinyXML: remove it and configure again")
endif()
# Its warnings are not ours to mend. Optimised even in the test build: every window the tests
# start parses the installation's files with it, and the sanitizers check optimised code alike.
target_compile_options(tinyxml_instrumented PRIVATE -w -O2)
set_target_properties(tinyxml_instrumented PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
# A newer package unpacks files as old as its release: rebuild on the stamp of the fetch.
set_property(SOURCE ${tinyxml_sources} APPEND PROPERTY OBJECT_DEPENDS ${tinyxml_dir}/.version)
add_library(PkgConfig::TINYXML INTERFACE IMPORTED)
target_link_libraries(PkgConfig::TINYXML INTERFACE tinyxml_instrumented)
