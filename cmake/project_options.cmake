# Shared compile options, carried by the interface target grade_options that every
# target of the project links.
add_library(grade_options INTERFACE)
target_compile_options(grade_options INTERFACE -Wall -Wextra -Wpedantic)
if(GRADE_WARNINGS_AS_ERRORS)
  target_compile_options(grade_options INTERFACE -Werror)
endif()
if(GRADE_SANITIZE)
  target_compile_options(grade_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=undefined)
  target_link_options(grade_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(grade_options INTERFACE ${PROJECT_SOURCE_DIR})

# Adds every direct child folder of DIR that has a CMakeLists.txt, in the order given by
# ORDER first (when present) and then alphabetically.
function(grade_add_subdirectories dir)
  cmake_parse_arguments(ARG "" "" "ORDER" ${ARGN})
  set(base ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  file(GLOB children RELATIVE ${base} ${base}/*)
  list(SORT children)
  set(ordered ${ARG_ORDER})
  foreach(child ${children})
    if(NOT child IN_LIST ordered)
      list(APPEND ordered ${child})
    endif()
  endforeach()
  foreach(child ${ordered})
    if(EXISTS ${base}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# grade_add_test(NAME name SOURCES ... LIBS ...): one GoogleTest executable, its cases
# registered with CTest one by one.
function(grade_add_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE grade_options ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  set(props TIMEOUT 300)
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
