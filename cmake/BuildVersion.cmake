# Writes the build's version, made at every build from the commit it is built
# from, into OUTPUT_DIR: MorvaneVersion.h for the sources, version.cmake for
# the package and the manual pages, version.txt for the tests. Each is
# written only when it changes, so an unchanged version rebuilds nothing.
#   cmake -DSOURCE_DIR=… -DOUTPUT_DIR=… -DMAJOR=1 -DMINOR=7 [-DBUILD_NUMBER=N] -P BuildVersion.cmake
#
# The version is MAJOR.MINOR.N with N the number of commits up to the one
# built, so every commit's build is newer than its parent's; "+dirty" marks a
# tree with uncommitted changes. A shallow clone or a tree outside git cannot
# count its commits: N is then BUILD_NUMBER when given, otherwise 0, which
# sorts before every counted build.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/WriteIfChanged.cmake)

find_program(GIT git)
set(number "")
set(modified OFF)
set(commit "")
set(date "")
set(month "")
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  # --no-optional-locks: asking must not take the index's lock from a git
  # command running at the same time.
  set(git "${GIT}" --no-optional-locks -C "${SOURCE_DIR}")
  execute_process(COMMAND ${git} rev-parse --is-shallow-repository OUTPUT_VARIABLE shallow
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0)
    if(NOT shallow STREQUAL "true")
      execute_process(COMMAND ${git} rev-list --count HEAD OUTPUT_VARIABLE number OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    execute_process(COMMAND ${git} status --porcelain --untracked-files=no OUTPUT_VARIABLE changes)
    if(NOT changes STREQUAL "")
      set(modified ON)
    endif()
    execute_process(COMMAND ${git} log -1 --format=%H OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE)
    # The commit's own time, so that the same commit gives the same files.
    set(utc "${CMAKE_COMMAND}" -E env TZ=UTC LC_ALL=C)
    execute_process(COMMAND ${utc} ${git} log -1 "--date=format-local:%a, %d %b %Y %H:%M:%S +0000" --format=%cd
                    OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${utc} ${git} log -1 "--date=format-local:%m %Y" --format=%cd
                    OUTPUT_VARIABLE month OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
endif()
if(NOT number MATCHES "^[0-9]+$")
  if(DEFINED BUILD_NUMBER AND BUILD_NUMBER MATCHES "^[0-9]+$")
    set(number "${BUILD_NUMBER}")
  else()
    set(number 0)
    message(WARNING "The build number is unknown (a shallow clone, or no git): the version is ${MAJOR}.${MINOR}.0. "
                    "`git fetch --unshallow` counts the commits; or configure with -DMORVANE_BUILD_NUMBER=N.")
  endif()
endif()
# The version resources keep each part in 16 bits.
if(number GREATER 65535)
  message(FATAL_ERROR "build number ${number} does not fit a version resource")
endif()
if(date STREQUAL "")
  set(date "Thu, 01 Jan 1970 00:00:00 +0000")
  set(month "01 1970")
endif()
set(months Januar Februar März April Mai Juni Juli August September Oktober November Dezember)
string(REGEX MATCH "^([0-9][0-9]) ([0-9]+)$" _ "${month}")
math(EXPR index "${CMAKE_MATCH_1} - 1")
list(GET months ${index} month_name)
set(month_de "${month_name} ${CMAKE_MATCH_2}")

set(version "${MAJOR}.${MINOR}.${number}")
if(modified)
  set(version "${version}+dirty")
  set(modified_flag 1)
else()
  set(modified_flag 0)
endif()

file(MAKE_DIRECTORY "${OUTPUT_DIR}")
function(write name content)
  write_if_changed("${OUTPUT_DIR}/${name}" "${content}")
endfunction()

write(MorvaneVersion.h "// Generated at every build by cmake/BuildVersion.cmake.
#pragma once

#define MORVANE_VERSION \"${version}\"
#define MORVANE_VERSION_MAJOR ${MAJOR}
#define MORVANE_VERSION_MINOR ${MINOR}
#define MORVANE_VERSION_BUILD ${number}
#define MORVANE_VERSION_MODIFIED ${modified_flag}
// The four parts of a version resource, as text.
#define MORVANE_VERSION_PARTS \"${MAJOR}.${MINOR}.${number}.0\"
")
write(version.cmake "set(MORVANE_VERSION \"${version}\")
set(MORVANE_VERSION_BUILD ${number})
set(MORVANE_VERSION_COMMIT \"${commit}\")
set(MORVANE_VERSION_DATE \"${date}\")
set(MORVANE_VERSION_MONTH \"${month_de}\")
")
write(version.txt "${version}\n")
