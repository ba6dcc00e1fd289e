# Shared build settings for every Pagimo target.

add_library(pagimo_warnings INTERFACE)
target_compile_options(pagimo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wnon-virtual-dtor)
if(PAGIMO_WERROR)
  target_compile_options(pagimo_warnings INTERFACE -Werror)
endif()

if(PAGIMO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Gives an executable of the sanitizer build the leak suppressions of system libraries.
function(pagimo_sanitizer_suppressions target)
  if(PAGIMO_SANITIZE)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/lsan_suppressions.cpp)
  endif()
endfunction()

# Fuzz builds instrument every library for coverage; the targets link libFuzzer itself.
if(PAGIMO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# A library of the computing core: plain C++, never linked to Qt.
function(pagimo_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  foreach(dep IN LISTS ARG_LINKS)
    if(dep MATCHES "^Qt")
      message(FATAL_ERROR "core library ${name} must not link ${dep}")
    endif()
  endforeach()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE pagimo_warnings)
endfunction()

# A GoogleTest binary for one library: tests/<folder>/<name>.
function(pagimo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Test binaries stay out of bin/, which holds the installation's layout.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} pagimo_test_support GTest::gtest_main GTest::gmock
    pagimo_warnings)
  target_compile_definitions(${name} PRIVATE PAGIMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  pagimo_sanitizer_suppressions(${name})
endfunction()
