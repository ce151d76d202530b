# Read by ctest (through a test program's include file, written by eb_discover_tests when the
# build registers tests by group): registers the program's tests as one ctest entry per group,
# each run in one process. A group is a test suite, or one parameterised test of a suite (every
# case of Suite.Test/...), so that a large parameterised suite runs in several entries side by
# side. A process start costs a test program a fraction of a second (several times that under
# the sanitizers, with the picture libraries and bundles it loads); paid per group instead of per
# test, it is a few seconds in all instead of minutes.
#
# Variables set by the include file:
#   eb_target      the test program's target
#   eb_program     the test program
#   eb_list        its tests, one "+ Suite.Test" a line, or "- Suite.Test" for one that the
#                  registration's filter leaves out or that is disabled; listed after each
#                  build (ListTests.cmake)
#   eb_prefix      put before every entry's name (a variant of the same program)
#   eb_exclude     a regular expression: tests whose ctest name (prefix included) matches are
#                  not run, as `ctest -E` would leave out their one-by-one entries
#   eb_reports     the folder of GoogleTest's reports, one per entry, which the test script
#                  reads to count tests and name the failed ones
#   eb_workdir     the entries' working folder
#   eb_properties  more ctest properties of every entry
# A function, so that one program's groups never meet the next program's in this folder.
function(eb_register_test_groups)
  if(NOT EXISTS "${eb_list}")
    add_test("${eb_prefix}${eb_target}_NOT_BUILT" "${eb_program}_NOT_BUILT")
    return()
  endif()
  file(STRINGS "${eb_list}" eb_names)
  set(eb_groups)
  foreach(eb_line IN LISTS eb_names)
    # Suite names hold no '.', test names hold '/' only before a parameter's name.
    if(NOT eb_line MATCHES "^([+-]) (([^.]+)\\.(.+))$")
      continue()
    endif()
    set(eb_selected "${CMAKE_MATCH_1}")
    set(eb_name "${CMAKE_MATCH_2}")
    set(eb_group "${CMAKE_MATCH_3}")
    set(eb_pattern "${CMAKE_MATCH_3}.*")
    if(CMAKE_MATCH_4 MATCHES "^([^/]+)/")
      string(APPEND eb_group ".${CMAKE_MATCH_1}")
      set(eb_pattern "${eb_group}/*")
    endif()
    if(NOT DEFINED "eb_tests_${eb_group}")
      list(APPEND eb_groups "${eb_group}")
      set("eb_tests_${eb_group}" 0)
      set("eb_left_out_${eb_group}" "")
      set("eb_pattern_${eb_group}" "${eb_pattern}")
    endif()
    if(eb_selected STREQUAL "-" OR (NOT eb_exclude STREQUAL "" AND "${eb_prefix}${eb_name}" MATCHES "${eb_exclude}"))
      string(APPEND "eb_left_out_${eb_group}" ":${eb_name}")
    else()
      math(EXPR "eb_tests_${eb_group}" "${eb_tests_${eb_group}} + 1")
    endif()
  endforeach()

  foreach(eb_group IN LISTS eb_groups)
    if(eb_tests_${eb_group} EQUAL 0)
      continue()
    endif()
    set(eb_filter "${eb_pattern_${eb_group}}")
    if(NOT eb_left_out_${eb_group} STREQUAL "")
      string(SUBSTRING "${eb_left_out_${eb_group}}" 1 -1 eb_negative)
      string(APPEND eb_filter "-${eb_negative}")
    endif()
    # The report's file is named after the entry, '/' and '%' escaped.
    string(REPLACE "%" "%25" eb_report "${eb_prefix}${eb_group}")
    string(REPLACE "/" "%2F" eb_report "${eb_report}")
    add_test("${eb_prefix}${eb_group}" "${eb_program}" "--gtest_filter=${eb_filter}"
             "--gtest_output=json:${eb_reports}/${eb_report}.json")
    set_tests_properties("${eb_prefix}${eb_group}" PROPERTIES WORKING_DIRECTORY "${eb_workdir}" ${eb_properties})
  endforeach()
endfunction()
eb_register_test_groups()
