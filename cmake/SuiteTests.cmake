# Run by CTest before it runs anything: lists the tests of a GoogleTest executable and writes
# one CTest test per test suite, so each suite pays the sanitizer's start-up once rather than
# once per case. Expects exe, dir, out, timeout and properties (a ready-made property list).

execute_process(COMMAND "${exe}" --gtest_list_tests
    WORKING_DIRECTORY "${dir}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${exe} failed (${status}):\n${listing}${errors}")
endif()

# Only the names matter; what a parameter prints may hold list separators.
string(REGEX REPLACE "[][;\\]" "_" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(content "")
set(suite "")
set(cases 0)
macro(write_suite)
    if(NOT suite STREQUAL "" AND cases GREATER 0)
        # A lone case keeps its skipped state; a suite's skips show in its output.
        set(skip "")
        if(cases EQUAL 1)
            set(skip "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
        endif()
        math(EXPR suite_timeout "${timeout} + 60 * (${cases} - 1)")
        string(APPEND content
            "add_test([=[${suite}]=] [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
            "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [==[${dir}]==] "
            "TIMEOUT ${suite_timeout} COST ${cases} ${skip} ${properties})\n")
    endif()
endmacro()
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.( .*)?$")
        write_suite()
        set(suite "${CMAKE_MATCH_1}")
        set(cases 0)
    elseif(line MATCHES "^  ([^ ]+)" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_"
           AND NOT suite MATCHES "^DISABLED_|/DISABLED_")
        math(EXPR cases "${cases} + 1")
    endif()
endforeach()
write_suite()
file(WRITE "${out}" "${content}")
