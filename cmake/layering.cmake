# The include rule of the source folders, run as a test:
#   cmake -DSOURCE_DIR=<the source tree> -P cmake/layering.cmake
#
# The folders stand in one order, driver/ over namelist/ over walk/ over
# select/ over run/ over platform/, and a file includes headers of its own
# folder and of the folders below it only; no header stands outside the
# order.  A folder's subfolders count as the folder, but for the hosts'
# folders of platform/ (posix/, dos/, win32/): a host's files include the
# shared headers of platform/ and those of their own host, never another
# host's, and the shared files of platform/ include no host's.
# Tests and test fixtures (*_test.cc, *_fixture.h, *_fixture.cc) are not
# held to the rule.  Every include that breaks it is named; the script then
# fails.
#
# Inside a host's folder, its files stand on the floors its internal.h
# states, from the top floor down, in lines of exactly this form:
#   //   floor: start.cc
#   //   floor: search.cc files.cc
# Every file of the folder that goes into the program (all but the tests,
# the test fixtures and the build tools, *_tool.cc) stands on exactly one
# floor; X.h stands on the floor of X.cc, and a header without a file of
# its name (shared types or constants only) is named on a floor of its own.
# A file includes a header of its folder only when that header stands on a
# floor below its own, or is its own; internal.h includes nothing of the
# folder, declares nothing, and no file includes it.  A folder whose
# internal.h states no floor yet is passed over, with a line that says so.
set(folders driver namelist walk select run platform)  # from the top down

set(broken 0)  # the faults found

# Names a fault and counts it.
macro(fault text)
  message(STATUS "${text}")
  math(EXPR broken "${broken} + 1")
endmacro()
list(LENGTH folders folder_count)
foreach(rank RANGE 0 ${folder_count})
  if(rank EQUAL folder_count)
    break()
  endif()
  list(GET folders ${rank} folder)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${folder})
    fault("${folder}/ is missing")
  endif()
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.cc ${SOURCE_DIR}/${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX "_test\\.cc$|_fixture\\.(h|cc)$")
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^#include \"[^\"]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      string(REGEX REPLACE "/.*" "" header_folder "${header}")
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
      list(FIND folders ${header_folder} header_rank)
      if(header_rank LESS rank)
        fault("${shown} includes ${header}, which is not below ${folder}/")
        continue()
      endif()
      if(header MATCHES "^platform/([^/]+)/" AND IS_DIRECTORY ${SOURCE_DIR}/platform/${CMAKE_MATCH_1})
        set(header_host ${CMAKE_MATCH_1})
        if(NOT shown MATCHES "^platform/${header_host}/")
          fault("${shown} includes ${header}, a header of platform/${header_host}/, which is not its host")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

# ---------------------------------------------------------------- the floors of the hosts' folders

# Files of a host's folder held to its floors: every .cc and .h directly in
# it but the tests, the test fixtures and the build tools.
function(floor_files dir out)
  file(GLOB files RELATIVE ${dir} ${dir}/*.cc ${dir}/*.h)
  list(FILTER files EXCLUDE REGEX "_test\\.cc$|_fixture\\.(h|cc)$|_tool\\.cc$")
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The floor (0 = the top) that the file `name` of the folder stands on, into
# `out`; "" when it stands on none.  A header stands on its file's floor.
macro(floor_of name out)
  string(REGEX REPLACE "\\.h$" ".cc" own_file "${name}")
  if(DEFINED floor.${own_file} AND EXISTS ${dir}/${own_file})
    set(${out} ${floor.${own_file}})
  elseif(DEFINED floor.${name})
    set(${out} ${floor.${name}})
  else()
    set(${out} "")
  endif()
endmacro()

# Reads the floors of internal.h into floor.<name> variables; names on a
# floor line that is not of the form, on two floors, or of no file of the
# folder are faults.  `stated` gets whether any floor line was found.
macro(read_floors order_file stated)
  set(${stated} FALSE)
  file(STRINGS ${order_file} lines REGEX "^//[ ]+floor:")
  set(level 0)
  foreach(line ${lines})
    if(NOT line MATCHES "^//   floor: [A-Za-z0-9_.]+( [A-Za-z0-9_.]+)*$")
      fault("${shown_order} has a floor line not of the form \"//   floor: a.cc b.cc\": ${line}")
      continue()
    endif()
    set(${stated} TRUE)
    string(REGEX REPLACE "^//   floor: " "" names "${line}")
    string(REPLACE " " ";" names "${names}")
    foreach(name ${names})
      if(DEFINED floor.${name})
        fault("${shown_order} names ${name} on two floors")
      elseif(NOT EXISTS ${dir}/${name} OR NOT name MATCHES "\\.(cc|h)$")
        fault("${shown_order} names ${name}, which is no file of platform/${host}/")
      else()
        string(REGEX REPLACE "\\.h$" ".cc" own_file "${name}")
        if(NOT own_file STREQUAL name AND EXISTS ${dir}/${own_file})
          fault("${shown_order} names ${name}, which stands on the floor of ${own_file}")
        endif()
      endif()
      set(floor.${name} ${level})
    endforeach()
    math(EXPR level "${level} + 1")
  endforeach()
endmacro()

# internal.h states the order and what the folder shares in words: it
# includes nothing of the folder and declares nothing.
macro(check_order_file order_file)
  file(READ ${order_file} text)
  string(REPLACE ";" "," text "${text}")  # a list item a line, whatever its punctuation
  string(REPLACE "\n" ";" lines "${text}")
  foreach(line ${lines})
    if(line MATCHES "^[ \t]*(//.*)?$" OR line MATCHES "^#pragma once[ \t]*$")
      continue()
    endif()
    fault("${shown_order} holds more than the order in words, first: ${line}")
    break()
  endforeach()
endmacro()

# Every include of a header of the folder runs to a floor below.
macro(check_floor_includes name)
  floor_of(${name} own_floor)
  if(own_floor STREQUAL "")
    fault("platform/${host}/${name} stands on no floor of ${shown_order}")
  endif()
  string(REGEX REPLACE "\\.(cc|h)$" ".h" own_header "${name}")
  file(STRINGS ${dir}/${name} includes REGEX "^#include \"platform/${host}/[^\"]+\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"platform/${host}/([^\"]+)\".*" "\\1" header "${line}")
    if(header STREQUAL own_header)
      continue()
    endif()
    if(header STREQUAL "internal.h")
      fault("platform/${host}/${name} includes internal.h, which declares nothing")
      continue()
    endif()
    floor_of(${header} header_floor)
    if(header_floor STREQUAL "")
      fault("platform/${host}/${name} includes ${header}, which stands on no floor")
    elseif(NOT own_floor STREQUAL "" AND NOT header_floor GREATER own_floor)
      if(header_floor EQUAL own_floor)
        set(where "of its own floor")
      else()
        set(where "of a floor above its own")
      endif()
      fault("platform/${host}/${name} includes ${header}, a header ${where}")
    endif()
  endforeach()
endmacro()

# Checks the floors of the host folder `dir`, adding its faults to `broken`;
# its floors are its own (a function's variables go with it).
function(check_host_floors dir)
  get_filename_component(host ${dir} NAME)
  set(shown_order "platform/${host}/internal.h")
  if(NOT EXISTS ${dir}/internal.h)
    message(STATUS "platform/${host}/ has no internal.h: the order of its files is not checked yet")
    return()
  endif()
  set(broken_before ${broken})
  read_floors(${dir}/internal.h stated)
  if(NOT stated)
    message(STATUS "${shown_order} states no floors yet: the order of its files is not checked")
    set(broken ${broken} PARENT_SCOPE)
    return()
  endif()
  check_order_file(${dir}/internal.h)
  floor_files(${dir} names)
  foreach(name ${names})
    if(NOT name STREQUAL "internal.h")
      check_floor_includes(${name})
    endif()
  endforeach()
  if(broken EQUAL broken_before)
    message(STATUS "platform/${host}/: every file stands on a floor of ${shown_order}, and its includes run down")
  endif()
  set(broken ${broken} PARENT_SCOPE)
endfunction()

file(GLOB host_dirs LIST_DIRECTORIES true ${SOURCE_DIR}/platform/*)
foreach(dir ${host_dirs})
  if(IS_DIRECTORY ${dir})
    check_host_floors(${dir})
  endif()
endforeach()

if(broken GREATER 0)
  message(FATAL_ERROR "${broken} fault(s) break the order of the folders or of a host folder's files")
endif()
message(STATUS "every include runs down the folder order")
