# zf_gtest_suites(TARGET [DISCOVERY_TIMEOUT SECONDS] [PROPERTIES NAME VALUE...]): one
# CTest test per GoogleTest suite of TARGET, all the suite's cases in one
# process (`--gtest_filter=Suite.*`), for cases that need no process of
# their own. Listed when CTest starts, through the emulator where there is
# one, and again only once the program is newer than the list.
# tests/run-ctest.sh names the failed and skipped cases.

set(ZF_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(zf_gtest_suites target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DISCOVERY_TIMEOUT" "PROPERTIES")
    if(NOT arg_DISCOVERY_TIMEOUT)
        set(arg_DISCOVERY_TIMEOUT 5)
    endif()
    set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites)
    set(properties "")
    foreach(word IN LISTS arg_PROPERTIES)
        string(APPEND properties " [==[${word}]==]")
    endforeach()
    set(emulator "")
    foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
        string(APPEND emulator " [==[${word}]==]")
    endforeach()
    file(GENERATE OUTPUT ${base}_include.cmake CONTENT
"set(ZF_TARGET [==[${target}]==])
set(ZF_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
set(ZF_EMULATOR${emulator})
set(ZF_PROPERTIES${properties})
set(ZF_TIMEOUT ${arg_DISCOVERY_TIMEOUT})
set(ZF_LIST [==[${base}_list.cmake]==])
if(NOT EXISTS \"\${ZF_EXECUTABLE}\")
    # Not built (a build of some targets only): one test that fails, as
    # GoogleTest's own listing does it.
    add_test(\"\${ZF_TARGET}_NOT_BUILT\" \"\${ZF_TARGET}_NOT_BUILT\")
else()
    if(NOT EXISTS \"\${ZF_LIST}\" OR \"\${ZF_EXECUTABLE}\" IS_NEWER_THAN \"\${ZF_LIST}\")
        include([==[${ZF_GTEST_SUITES_SCRIPT}]==])
    endif()
    include(\"\${ZF_LIST}\")
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

# Included by CTest: writes ZF_LIST from the program's own list of cases.
if(DEFINED ZF_EXECUTABLE AND DEFINED ZF_LIST)
    execute_process(COMMAND ${ZF_EMULATOR} "${ZF_EXECUTABLE}" --gtest_list_tests
                    OUTPUT_VARIABLE zf_output RESULT_VARIABLE zf_result
                    TIMEOUT ${ZF_TIMEOUT})
    if(NOT zf_result EQUAL 0)
        message(FATAL_ERROR "${ZF_EXECUTABLE} did not list its tests (${zf_result}):\n${zf_output}")
    endif()
    string(REPLACE "\r" "" zf_output "${zf_output}")
    string(REPLACE "\n" ";" zf_lines "${zf_output}")
    set(zf_content "")
    foreach(zf_line IN LISTS zf_lines)
        # Suites stand at the line's start ("Table/CountsLines."), their
        # cases indented below them.
        if(zf_line MATCHES "^([^ #][^ ]*)\\.")
            set(zf_suite "${CMAKE_MATCH_1}")
            string(APPEND zf_content "add_test([==[${zf_suite}]==]")
            foreach(zf_word IN LISTS ZF_EMULATOR)
                string(APPEND zf_content " [==[${zf_word}]==]")
            endforeach()
            string(APPEND zf_content " [==[${ZF_EXECUTABLE}]==] [==[--gtest_filter=${zf_suite}.*]==])\n")
            if(ZF_PROPERTIES)
                string(APPEND zf_content "set_tests_properties([==[${zf_suite}]==] PROPERTIES")
                foreach(zf_word IN LISTS ZF_PROPERTIES)
                    string(APPEND zf_content " [==[${zf_word}]==]")
                endforeach()
                string(APPEND zf_content ")\n")
            endif()
        endif()
    endforeach()
    file(WRITE "${ZF_LIST}" "${zf_content}")
endif()
