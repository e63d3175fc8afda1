# The generated tables of the name blocks of platform/, for the core of the
# host `host` (posix, dos, win32): the DOS code pages (platform/code_pages.h)
# for every host, Unicode simple case folding (platform/case_fold.h) for all
# but DOS.  platform/name_table_tool.cc writes each into the build tree
# (iconv's character of each byte; utf8proc's folding as ranges): it is
# built with the build machine's own compiler and utf8proc (Debian
# libutf8proc-dev, which the Linux program needs too) and run there, so no
# program of ours links utf8proc for them.  Called once per build tree.
function(twinlst_name_tables out host)
  if(CMAKE_CROSSCOMPILING)
    find_program(TWINLST_HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    set(cxx ${TWINLST_HOST_CXX})
  else()
    set(cxx ${CMAKE_CXX_COMPILER})
  endif()
  add_custom_command(OUTPUT name_table_tool
    COMMAND ${cxx} -std=c++20 -O2 -Wall -Wextra -I${CMAKE_CURRENT_SOURCE_DIR}
            ${CMAKE_CURRENT_SOURCE_DIR}/platform/name_table_tool.cc -lutf8proc -o name_table_tool
    DEPENDS platform/name_table_tool.cc platform/case_fold.h
    COMMENT "Building the name table tool for the build machine")
  set(kinds code_page)
  if(NOT host STREQUAL "dos")
    list(APPEND kinds case_fold)
  endif()
  set(tables)
  foreach(kind ${kinds})
    add_custom_command(OUTPUT ${kind}_table.cc
      COMMAND ./name_table_tool ${kind} ${kind}_table.cc
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/name_table_tool
      COMMENT "Writing the ${kind} table")
    list(APPEND tables ${CMAKE_CURRENT_BINARY_DIR}/${kind}_table.cc)
  endforeach()
  set(${out} ${tables} PARENT_SCOPE)
endfunction()
