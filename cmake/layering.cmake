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
set(folders driver namelist walk select run platform)  # from the top down

set(broken 0)
list(LENGTH folders folder_count)
foreach(rank RANGE 0 ${folder_count})
  if(rank EQUAL folder_count)
    break()
  endif()
  list(GET folders ${rank} folder)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${folder})
    message(STATUS "${folder}/ is missing")
    math(EXPR broken "${broken} + 1")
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
        message(STATUS "${shown} includes ${header}, which is not below ${folder}/")
        math(EXPR broken "${broken} + 1")
        continue()
      endif()
      if(header MATCHES "^platform/([^/]+)/" AND IS_DIRECTORY ${SOURCE_DIR}/platform/${CMAKE_MATCH_1})
        set(header_host ${CMAKE_MATCH_1})
        if(NOT shown MATCHES "^platform/${header_host}/")
          message(STATUS "${shown} includes ${header}, a header of platform/${header_host}/, which is not its host")
          math(EXPR broken "${broken} + 1")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(broken GREATER 0)
  message(FATAL_ERROR "${broken} include(s) break the folder order")
endif()
message(STATUS "every include runs down the folder order")
