# Writes a gzip-compressed file (gzip -9n: no name, no time stamp):
#   -DINPUT=file -DOUTPUT=file.gz
# or the package's changelog, the entry of this build before the history:
#   -DINPUT=changelog -DCHANGELOG=ON -DVERSION_FILE=version.cmake -DMAINTAINER="…" -DOUTPUT=changelog.gz
# or a manual page made from a program's --help:
#   -DPROGRAM=path -DHEADER=".TH …" -DCOMMANDS=prog,other [-DAPPENDIX=page-end.roff]
#   -DOUTPUT=page.1.gz
# or a written page (the English ones):
#   -DPAGE=page.1 -DOUTPUT=page.1.gz
# HEADER and PAGE may name the build's version and month as @VERSION@ and
# @MONTH@ (German) or @MONTH_EN@, from -DVERSION_FILE (version.cmake).
#
# The help texts are laid out like manual pages already: a line in capitals
# starts a section, text is indented by four spaces, an entry's term by four
# and its description by eight (or after two spaces on the same line), and a
# line that starts with one of the COMMANDS, or with a lower-case word after a
# line that ends with a colon, is a command line. This turns
# that layout into roff, so that the page says exactly what --help says;
# APPENDIX adds what only the package knows (where its files lie).
cmake_minimum_required(VERSION 3.25)

function(roff_text line out)
  string(REPLACE "\\" "\\e" line "${line}")
  # A minus that starts an option or a number, or stands alone, is a minus
  # sign; the hyphen inside a word stays one.
  string(REGEX REPLACE "(^|[ ([>-])-" "\\1\\\\-" line "${line}")
  string(REGEX REPLACE "(^|[ ([>-])-" "\\1\\\\-" line "${line}")
  if(line MATCHES "^[.']")
    set(line "\\&${line}")
  endif()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

if(DEFINED VERSION_FILE)
  include("${VERSION_FILE}")
  string(REGEX MATCH "([0-9]+)$" year "${MORVANE_VERSION_MONTH}")
  string(REGEX MATCH "^[^ ]+" month "${MORVANE_VERSION_MONTH}")
  set(months_de Januar Februar März April Mai Juni Juli August September Oktober November Dezember)
  set(months_en January February March April May June July August September October November December)
  list(FIND months_de "${month}" index)
  list(GET months_en ${index} month_en)
  string(REPLACE "@VERSION@" "${MORVANE_VERSION}" HEADER "${HEADER}")
  string(REPLACE "@MONTH@" "${MORVANE_VERSION_MONTH}" HEADER "${HEADER}")
endif()

if(DEFINED PAGE)
  file(READ "${PAGE}" page)
  string(REPLACE "@VERSION@" "${MORVANE_VERSION}" page "${page}")
  string(REPLACE "@MONTH_EN@" "${month_en} ${year}" page "${page}")
  set(source "${OUTPUT}.roff")
  file(WRITE "${source}" "${page}")
elseif(CHANGELOG)
  # Every build is a version of its own: its entry comes first, dated by its
  # commit, so that the same commit gives the same file.
  file(READ "${INPUT}" history)
  string(SUBSTRING "${MORVANE_VERSION_COMMIT}" 0 12 commit)
  set(date "${MORVANE_VERSION_DATE}")
  if(commit STREQUAL "")
    set(what "Build of a tree outside git.")
    # No commit to date it: the history's newest entry's date, so that the
    # entries stay in order and the file the same for the same tree.
    if(history MATCHES "\n -- [^\n]*>  ([^\n]+)")
      set(date "${CMAKE_MATCH_1}")
    endif()
  elseif(MORVANE_VERSION MATCHES "[+]dirty$")
    set(what "Build of commit ${commit} with uncommitted changes.")
  else()
    set(what "Build of commit ${commit}.")
  endif()
  set(source "${OUTPUT}.txt")
  file(WRITE "${source}" "morvane (${MORVANE_VERSION}) unstable; urgency=medium

  * ${what}

 -- ${MAINTAINER}  ${date}

${history}")
elseif(DEFINED PROGRAM)
  execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR help STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --help failed (${status})")
  endif()
  # One list entry a line: the text's own semicolons and brackets (which
  # would group entries) are kept out of the list's way.
  string(REPLACE ";" "<semicolon>" help "${help}")
  string(REPLACE "[" "<open>" help "${help}")
  string(REPLACE "]" "<close>" help "${help}")
  string(REPLACE "\n" ";" lines "${help}")
  string(REPLACE "," ";" COMMANDS "${COMMANDS}")
  # The formatter's hyphenation patterns are English: no hyphenation.
  set(page "${HEADER}\n.nh\n")
  set(section "")
  set(pending_break OFF)
  set(command OFF)
  set(colon OFF)
  list(LENGTH lines count)
  set(index 0)
  foreach(line IN LISTS lines)
    math(EXPR index "${index} + 1")
    set(next "")
    if(index LESS count)
      list(GET lines ${index} next)
    endif()
    if(line STREQUAL "")
      set(pending_break ON)
      set(colon OFF)
      continue()
    endif()
    if(line MATCHES "^[^ ]")
      string(APPEND page ".SH ${line}\n")
      set(section "${line}")
      set(pending_break OFF)
      continue()
    endif()
    if(pending_break)
      string(APPEND page ".PP\n")
      set(pending_break OFF)
    endif()
    string(REGEX REPLACE "^ +" "" text "${line}")
    set(continued ${command})
    set(command OFF)
    # Lines after one that ends with a colon may be commands of any program.
    set(introduced ${colon})
    set(colon OFF)
    if(text MATCHES ":$" OR (introduced AND text MATCHES "^[a-z]"))
      set(colon ON)
    endif()
    if(continued AND line MATCHES "^     ")
      # A command line's continuation, indented under it.
      string(SUBSTRING "${line}" 4 -1 indented)
      roff_text("${indented}" indented)
      string(APPEND page ".nf\n${indented}\n.fi\n")
      set(command ON)
    elseif(section STREQUAL "NAME")
      # "name - what it does": the form the manual's index reads.
      string(REGEX REPLACE "^([^ ]+) +- +" "\\1 \\\\- " text "${text}")
      string(APPEND page "${text}\n")
    elseif(line MATCHES "^        ")
      roff_text("${text}" text)
      string(APPEND page "${text}\n")
    elseif((text MATCHES "^([^ ]+)" AND CMAKE_MATCH_1 IN_LIST COMMANDS) OR (introduced AND text MATCHES "^[a-z]"))
      roff_text("${text}" text)
      string(APPEND page ".nf\n${text}\n.fi\n")
      set(command ON)
    elseif(text MATCHES "^([^ ].*[^ ])  +([^ ].*)$")
      # An entry's term and its description on one line.
      roff_text("${CMAKE_MATCH_1}" term)
      roff_text("${CMAKE_MATCH_2}" description)
      string(APPEND page ".TP\n.B ${term}\n${description}\n")
    elseif(next MATCHES "^        ")
      # An entry's term, its description on the lines below.
      roff_text("${text}" text)
      string(APPEND page ".TP\n.B ${text}\n")
    else()
      roff_text("${text}" text)
      string(APPEND page "${text}\n")
    endif()
  endforeach()
  string(REPLACE "<semicolon>" ";" page "${page}")
  string(REPLACE "<open>" "[" page "${page}")
  string(REPLACE "<close>" "]" page "${page}")
  # Command lines in a row are one block.
  string(REPLACE ".fi\n.nf\n" "" page "${page}")
  if(DEFINED APPENDIX)
    file(READ "${APPENDIX}" appendix)
    string(APPEND page "${appendix}")
  endif()
  set(source "${OUTPUT}.roff")
  file(WRITE "${source}" "${page}")
else()
  set(source "${INPUT}")
endif()

execute_process(COMMAND gzip -9n -c "${source}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${source} failed")
endif()
