# Shared helpers for the project's CMake files.

set(VELKORA_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
set(VELKORA_SAMPLES_DIR ${VELKORA_SOURCE_DIR}/samples)

# velkora_library(<target> SOURCES ... [LINKS ...] [QT])
# A shared library whose public headers sit at the top of its folder.
function(velkora_library target)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LINKS" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_LINKS)
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  endif()
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
  endif()
endfunction()

# velkora_test(<target> SOURCES ... [LINKS ...] [LABELS ...] [TIMEOUT s] [QT])
# A GoogleTest program registered with ctest; each test carries the labels and timeout.
function(velkora_test target)
  cmake_parse_arguments(ARG "QT" "TIMEOUT" "SOURCES;LINKS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # Sanitized programs run several times slower.
  if(VELKORA_SANITIZE)
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 4")
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    VELKORA_SAMPLES_DIR="${VELKORA_SAMPLES_DIR}"
    VELKORA_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    VELKORA_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
    VELKORA_TEST_TIME_SCALE=$<IF:$<BOOL:${VELKORA_SANITIZE}>,4,1>)
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
  endif()
  # Labels go on the folder: a list handed through gtest_discover_tests loses all but its first item.
  set_property(DIRECTORY APPEND PROPERTY LABELS ${ARG_LABELS})
  # Tests with windows share one display, its pointer, focus and clipboard: one at a time.
  set(_props TIMEOUT ${ARG_TIMEOUT})
  if("gui" IN_LIST ARG_LABELS)
    list(APPEND _props RESOURCE_LOCK display)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${_props})
endfunction()
