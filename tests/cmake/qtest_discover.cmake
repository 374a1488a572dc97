# Writes one CTest entry per Qt Test slot of PROGRAM into OUT, so a failing slot can be
# named and run alone (ctest -R). Run after each build of the program; the slot list is
# what `PROGRAM -functions` prints.
#   -D PROGRAM=... -D NAME=... -D OUT=... -D WORKDIR=... -D TIMEOUT=...
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen QT_QPA_PLATFORMTHEME=
            ${PROGRAM} -functions
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE rc
    WORKING_DIRECTORY ${WORKDIR})
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} -functions failed (${rc})")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
    string(STRIP "${line}" slot)
    string(REGEX REPLACE "\\(\\)$" "" slot "${slot}")
    if(slot STREQUAL "" OR NOT slot MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
        continue()
    endif()
    string(APPEND script
        "add_test([=[${NAME}.${slot}]=] [=[${PROGRAM}]=] [=[${slot}]=])\n"
        "set_tests_properties([=[${NAME}.${slot}]=] PROPERTIES "
        "WORKING_DIRECTORY [=[${WORKDIR}]=] TIMEOUT ${TIMEOUT} "
        "ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;QT_QPA_PLATFORMTHEME=\")\n")
endforeach()
if(script STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} listed no test functions")
endif()
file(WRITE "${OUT}" "${script}")
