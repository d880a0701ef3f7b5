# What every test directory uses to register its tests: the labels, the
# discovery of gtest binaries with labelled groups, the window tests' main.

# Labels of tests that valgrind leaves out (tools/valgrind/run.sh): those
# that read the floating-point status flags, which it does not emulate, and
# those that run long enough to take minutes at its speed.
set(FP_FLAGS_LABEL fpflags CACHE INTERNAL "label of the tests that read the status flags")
set(LONG_LABEL long CACHE INTERNAL "label of the tests that take long under valgrind")

# Registers a test binary's tests with ctest, with the given LABELS and
# ENVIRONMENT. LABEL_TESTS takes pairs of a label and a gtest filter: the
# tests the filter picks carry that label as well.
function(discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LABELS;ENVIRONMENT;LABEL_TESTS")
  set(groups)
  set(picked)
  while(arg_LABEL_TESTS)
    list(POP_FRONT arg_LABEL_TESTS label filter)
    list(APPEND groups "${filter}" "${label}")
    list(APPEND picked "${filter}")
  endwhile()
  if(picked)
    string(JOIN ":" rest ${picked})
    list(APPEND groups "-${rest}" "")
  else()
    list(APPEND groups "*" "")
  endif()
  set(n 0)
  while(groups)
    list(POP_FRONT groups filter label)
    math(EXPR n "${n} + 1")
    set(list_var "${target}_group${n}")
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "${filter}" TEST_LIST ${list_var})
    # The discovery passes on no list-valued property whole, so the labels
    # and the environment are set once the group's tests are known.
    set(labels ${arg_LABELS} ${label})
    set(props_file "${CMAKE_CURRENT_BINARY_DIR}/${list_var}_properties.cmake")
    # A labelled filter that picks nothing (a test renamed) would quietly
    # put a long or flag-reading test back into every run: that stops ctest.
    if(label)
      set(none "else()\n  message(FATAL_ERROR \"${target}: the filter ${filter} of label ${label} picks no test\")\n")
    else()
      set(none "")
    endif()
    file(WRITE "${props_file}"
         "if(${list_var})\n"
         "  set_tests_properties(\${${list_var}} PROPERTIES LABELS \"${labels}\"\n"
         "                       ENVIRONMENT \"${arg_ENVIRONMENT}\")\n"
         "${none}endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${props_file}")
  endwhile()
endfunction()

# Window test binaries call this to get the test main, named for their
# program; LABEL_TESTS as above.
function(add_window_test target program)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LABEL_TESTS")
  add_executable(${target} ${arg_UNPARSED_ARGUMENTS} ${PROJECT_SOURCE_DIR}/platform/testing/qt_test_main.cpp)
  target_compile_definitions(${target} PRIVATE TEST_APPLICATION_NAME="${program}")
  target_link_libraries(${target} PRIVATE platform_testing project_warnings)
  discover_tests(${target} LABELS window LABEL_TESTS ${arg_LABEL_TESTS}
                 ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=1")
endfunction()
