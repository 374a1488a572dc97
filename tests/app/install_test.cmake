# The installed program must find everything under its prefix and keep the user's files
# in the XDG folders: installs with `cmake --install` into a temporary prefix, moves the
# build folder aside (so nothing the build made can be found, and nothing can be written
# there), runs the installed velmora offscreen with two files, and looks at what it
# loaded and what it wrote.
#   cmake -DBUILD_DIR=... -DFIXTURE_DIR=... -P install_test.cmake
#   cmake -DBUILD_DIR=... -DRESTORE_ONLY=ON -P install_test.cmake   (after a killed run)
# The build folder is away for the few seconds velmora runs; the test is RUN_SERIAL so
# no other test of the same run needs it meanwhile.
cmake_minimum_required(VERSION 3.25)

set(HIDDEN "${BUILD_DIR}.hidden-by-install-test")

if(RESTORE_ONLY)
    if(EXISTS "${HIDDEN}" AND NOT EXISTS "${BUILD_DIR}")
        file(RENAME "${HIDDEN}" "${BUILD_DIR}")
        message(WARNING "Moved the build folder back from ${HIDDEN}")
    endif()
    return()
endif()

set(problems "")
macro(problem text)
    list(APPEND problems "${text}")
endmacro()

set(temp_root "$ENV{TMPDIR}")
if(NOT IS_DIRECTORY "${temp_root}")
    set(temp_root /tmp)
endif()
string(RANDOM LENGTH 10 tag)
# Blanks and a non-ASCII letter: an installation may lie anywhere.
set(TMP "${temp_root}/velmora install ${tag}")
set(PREFIX "${TMP}/pre fix ü")
set(CONFIG_HOME "${TMP}/config home")
set(CACHE_HOME "${TMP}/cache home")
file(MAKE_DIRECTORY "${TMP}/home" "${TMP}/media")

function(give_up text)
    file(REMOVE_RECURSE "${TMP}")
    message(FATAL_ERROR "${text}")
endfunction()

execute_process(
    COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE install_log ERROR_VARIABLE install_log)
if(NOT rc EQUAL 0)
    give_up("cmake --install failed (${rc}):\n${install_log}")
endif()

# What the desktop and the program need, at the usual places.
set(expected_files
    bin/velmora bin/velmora-cli
    share/velmora/languages/english.ini share/velmora/languages/chinese_simplified.ini
    share/velmora/help.html share/velmora/setting.ini
    share/applications/org.velmora.Velmora.desktop
    share/metainfo/org.velmora.Velmora.metainfo.xml
    share/icons/hicolor/scalable/apps/velmora.svg
    share/man/man1/velmora-cli.1)
foreach(size 48 64 128 256)
    list(APPEND expected_files share/icons/hicolor/${size}x${size}/apps/velmora.png)
endforeach()
foreach(name IN LISTS expected_files)
    if(NOT EXISTS "${PREFIX}/${name}")
        problem("not installed: ${name}")
    endif()
endforeach()
# Each PNG is as large as its folder says (width and height in the IHDR chunk).
foreach(size 48 64 128 256)
    set(png "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/velmora.png")
    if(EXISTS "${png}")
        file(READ "${png}" header OFFSET 16 LIMIT 8 HEX)
        math(EXPR want "${size}" OUTPUT_FORMAT HEXADECIMAL)
        string(REGEX REPLACE "^0x" "" want "${want}")
        string(LENGTH "${want}" digits)
        math(EXPR pad "8 - ${digits}")
        string(REPEAT "0" ${pad} zeros)
        string(TOLOWER "${zeros}${want}${zeros}${want}" want)
        if(NOT header STREQUAL want)
            problem("${size} px icon has the size ${header} (hex), not ${want}")
        endif()
    endif()
endforeach()

# The media lie outside the build folder, which is away while velmora runs.
set(first "${TMP}/media/first clip.mp4")
set(second "${TMP}/media/second clip.mkv")
file(COPY_FILE "${FIXTURE_DIR}/h264_aac.mp4" "${first}")
file(COPY_FILE "${FIXTURE_DIR}/h264_vorbis.mkv" "${second}")

file(GLOB_RECURSE installed_before LIST_DIRECTORIES true RELATIVE "${PREFIX}" "${PREFIX}/*")

if(EXISTS "${HIDDEN}")
    give_up("${HIDDEN} is left from an earlier run; move it back to ${BUILD_DIR} first")
endif()
file(RENAME "${BUILD_DIR}" "${HIDDEN}" RESULT moved)
if(NOT moved EQUAL 0)
    give_up("cannot move the build folder aside: ${moved}")
endif()
# From here on nothing may end the script before the build folder is back.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            QT_QPA_PLATFORM=offscreen QT_QPA_PLATFORMTHEME=
            "XDG_CONFIG_HOME=${CONFIG_HOME}" "XDG_CACHE_HOME=${CACHE_HOME}" "HOME=${TMP}/home"
            "${PREFIX}/bin/velmora" --print-rows-and-quit "${first}" "${second}"
    WORKING_DIRECTORY "${TMP}/home"
    TIMEOUT 120
    RESULT_VARIABLE run_rc OUTPUT_VARIABLE run_out ERROR_VARIABLE run_err)
if(EXISTS "${BUILD_DIR}")
    problem("the installed program made ${BUILD_DIR} while the build folder was away")
    file(RENAME "${BUILD_DIR}" "${TMP}/made while away")
endif()
file(RENAME "${HIDDEN}" "${BUILD_DIR}" RESULT restored)
if(NOT restored EQUAL 0)
    message(FATAL_ERROR "cannot move the build folder back from ${HIDDEN}: ${restored}")
endif()

if(NOT run_rc STREQUAL "0")
    problem("velmora ended with ${run_rc}:\n${run_err}")
endif()
string(REPLACE "\n" ";" lines "${run_out}")
set(rows "")
foreach(line IN LISTS lines)
    if(line MATCHES "^row ")
        list(APPEND rows "${line}")
    endif()
endforeach()
set(user_setting "${CONFIG_HOME}/velmora/setting.ini")
foreach(want
        "mode: merge"
        # Texts of the installed english.ini, which the new setting.ini names.
        "tabs: Cut|Merge"
        "help: ${PREFIX}/share/velmora/help.html"
        "settings: ${user_setting}")
    if(NOT want IN_LIST lines)
        problem("velmora did not print \"${want}\"")
    endif()
endforeach()
if(NOT rows STREQUAL "row 1: ${first};row 2: ${second}")
    problem("rows loaded: [${rows}], expected the two files in their order")
endif()

# setting.ini was made from the installed default under XDG_CONFIG_HOME ...
if(EXISTS "${user_setting}")
    file(READ "${user_setting}" made)
    file(READ "${PREFIX}/share/velmora/setting.ini" shipped)
    if(NOT made STREQUAL shipped)
        problem("${user_setting} is not the installed default:\n${made}")
    endif()
else()
    problem("no setting.ini under XDG_CONFIG_HOME (${user_setting})")
endif()
# ... and nothing was written into the installation, beside the executable least of all.
file(GLOB_RECURSE installed_after LIST_DIRECTORIES true RELATIVE "${PREFIX}" "${PREFIX}/*")
if(NOT installed_after STREQUAL installed_before)
    problem("the installation changed while velmora ran:\n${installed_after}")
endif()
file(GLOB beside_program RELATIVE "${PREFIX}/bin" "${PREFIX}/bin/*")
list(SORT beside_program)
if(NOT beside_program STREQUAL "velmora;velmora-cli")
    problem("beside the installed program: ${beside_program}")
endif()

if(problems)
    string(REPLACE ";" "\n  " listed "${problems}")
    give_up("The installed program:\n  ${listed}\nIts output:\n${run_out}\n${run_err}")
endif()
file(REMOVE_RECURSE "${TMP}")
message(STATUS "installed velmora loaded:\n${run_out}")
