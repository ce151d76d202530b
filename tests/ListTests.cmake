# Run after a test program is built (cmake -P), when the build registers tests by group: writes
# the program's tests to list_file, one "+ Suite.Test" a line, or "- Suite.Test" for one that
# `filter` (a GoogleTest filter, may be empty) leaves out or that is disabled (its suite's or its
# own name begins with DISABLED_), which ctest's one-by-one entries would not run either.
# TestGroups.cmake reads the list.
#   program, list_file, filter, timeout (seconds), working_dir
cmake_minimum_required(VERSION 3.22)

function(eb_list_tests out)
  execute_process(COMMAND "${program}" --gtest_list_tests ${ARGN}
                  WORKING_DIRECTORY "${working_dir}"
                  TIMEOUT ${timeout}
                  OUTPUT_VARIABLE listing
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${program} failed (${result}):\n${listing}${errors}")
  endif()
  # Parameters' values follow a "  # " (they may hold anything): drop them, then read lines.
  string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(names)
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.$")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ ]+)$" AND NOT suite STREQUAL "")
      list(APPEND names "${suite}.${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

eb_list_tests(all)
set(selected "${all}")
if(NOT filter STREQUAL "")
  eb_list_tests(selected "--gtest_filter=${filter}")
endif()
foreach(name IN LISTS selected)
  set("selected_${name}" ON)
endforeach()
set(content "")
foreach(name IN LISTS all)
  if(DEFINED "selected_${name}" AND NOT name MATCHES "(^|[./])DISABLED_")
    string(APPEND content "+ ${name}\n")
  else()
    string(APPEND content "- ${name}\n")
  endif()
endforeach()
file(WRITE "${list_file}" "${content}")
