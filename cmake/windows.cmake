# The Windows program: build-windows/TWINLST.EXE, from the same core as the
# Linux program with the Windows host layer (platform/win32/) in place of
# platform/posix/, and the unit tests of that layer,
# build-windows/twinlst_win32_tests.exe.  Included by CMakeLists.txt when
# the Windows toolchain file (cmake/windows-toolchain.cmake) is in use.
#
# As for the Linux program, the seal step writes the check value into the
# linked file; nothing may rewrite it afterwards (the link strips it
# already).  The seal tool is built with the build machine's own compiler.
twinlst_core_sources(windows_sources win32)

# Built for size: the program is small work for any PC of today, and the
# file travels on sticks and cards.
add_compile_options(-Wall -Wextra -Os -ffunction-sections -fdata-sections)
add_library(twinlst_win32_core STATIC ${windows_sources})
target_include_directories(twinlst_win32_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# The machine's identity from the registry (advapi32), names in NFC (normaliz).
target_link_libraries(twinlst_win32_core PUBLIC advapi32 normaliz)
# Wide-character Win32 calls only; the C library's printf with the C99
# formats the core uses.
target_compile_definitions(twinlst_win32_core PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                           _WIN32_WINNT=0x0601 __USE_MINGW_ANSI_STDIO=1)

add_executable(twinlst_windows driver/main.cc platform/win32/faults.cc)
target_link_libraries(twinlst_windows PRIVATE twinlst_win32_core)
target_link_options(twinlst_windows PRIVATE -s -Wl,--gc-sections)
set_target_properties(twinlst_windows PROPERTIES OUTPUT_NAME TWINLST SUFFIX .EXE)

find_program(TWINLST_HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
add_custom_command(OUTPUT twinlst_seal
  COMMAND ${TWINLST_HOST_CXX} -std=c++20 -O2 -Wall -Wextra -I${CMAKE_CURRENT_SOURCE_DIR}
          ${CMAKE_CURRENT_SOURCE_DIR}/namelist/seal-tool.cc ${CMAKE_CURRENT_SOURCE_DIR}/namelist/check.cc -o twinlst_seal
  DEPENDS namelist/seal-tool.cc namelist/check.cc namelist/namelist.h run/state.h walk/walk.h
  COMMENT "Building the seal tool for the build machine")
add_custom_target(twinlst_seal_tool DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/twinlst_seal)
add_dependencies(twinlst_windows twinlst_seal_tool)
add_custom_command(TARGET twinlst_windows POST_BUILD
  COMMAND ${CMAKE_CURRENT_BINARY_DIR}/twinlst_seal $<TARGET_FILE:twinlst_windows>
  COMMENT "Sealing TWINLST.EXE")

# The layer's unit tests, with GoogleTest built from its source by the
# cross compiler; they run under Wine (tests/windows/).
if(TWINLST_TESTS)
  set(TWINLST_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree")
  if(EXISTS ${TWINLST_GTEST_SOURCE}/CMakeLists.txt)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${TWINLST_GTEST_SOURCE} googletest EXCLUDE_FROM_ALL)
    file(GLOB win32_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/*_test.cc
         ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/*_fixture.cc)
    add_executable(twinlst_win32_tests ${win32_test_sources})
    target_link_libraries(twinlst_win32_tests PRIVATE twinlst_win32_core gtest gtest_main)
  endif()
endif()
