# The seal tool, twinlst_seal (namelist/seal_tool.cc): after linking, it
# fails the build unless the program file holds the list marker once, and
# writes the check value into it.  It matches the marker by the program's
# own matcher and checks by the program's own rule.  Included by
# CMakeLists.txt before either cross build.
set(twinlst_seal_sources namelist/seal_tool.cc namelist/check.cc namelist/marker.cc)

# twinlst_seal_tool(): the target twinlst_seal, in a build for the build
# machine itself.  twinlst_seal_tool(COMPILER): in a cross build, the
# command that makes ./twinlst_seal with COMPILER, the build machine's own.
function(twinlst_seal_tool)
  if(ARGC EQUAL 0)
    add_executable(twinlst_seal ${twinlst_seal_sources})
    target_include_directories(twinlst_seal PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    return()
  endif()
  list(TRANSFORM twinlst_seal_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE paths)
  add_custom_command(OUTPUT twinlst_seal
    COMMAND ${ARGV0} -std=c++20 -O2 -Wall -Wextra -I${CMAKE_CURRENT_SOURCE_DIR} ${paths} -o twinlst_seal
    DEPENDS ${twinlst_seal_sources} namelist/namelist.h run/state.h walk/walk.h
    COMMENT "Building the seal tool for the build machine")
endfunction()
