# The Windows program: build-windows/TWINLST.EXE, from the same core as the
# Linux program with the Windows host layer (platform/win32/) in place of
# platform/posix/, and the unit tests of that layer,
# build-windows/twinlst_win32_tests.exe.  Included by CMakeLists.txt when
# the Windows toolchain file (cmake/windows-toolchain.cmake) is in use.
#
# TWINLST.EXE is one file for DOS and Windows: the Windows image as the
# linker made it (twinlst-windows.exe), the DOS program of cmake/dos.cmake
# (built here too, in build-windows/dos/) behind it, joined by the join
# tool (platform/win32/join_tool.cc).  The file holds one list area, the
# DOS program's: the Windows image keeps its own without the marker
# (TWINLST_AREA_IN_FILE, DOS_AREA_IN_FILE_ONLY in platform/services.h) and
# reads and saves the area in its program file.
# The seal step then writes the check value into the joined file; nothing
# may rewrite it afterwards (the link strips the image already).  The tools
# are built with the build machine's own compiler.
twinlst_core_sources(windows_sources win32)
# The two files that differ between the program and the unit tests: the
# list area and the list file.
set(area_sources ${CMAKE_CURRENT_SOURCE_DIR}/namelist/listarea.cc ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/listfile.cc)
list(REMOVE_ITEM windows_sources ${area_sources})

# Built for size: the program is small work for any PC of today, and the
# file travels on sticks and cards.
add_compile_options(-Wall -Wextra -Os -ffunction-sections -fdata-sections)
add_library(twinlst_win32_core STATIC ${windows_sources})
target_include_directories(twinlst_win32_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# The machine's identity from the registry (advapi32), names in NFC
# (normaliz), the command line's arguments in UTF-16 and the Recycle Bin
# (shell32, with COM from ole32 and the interfaces' ids from uuid).
target_link_libraries(twinlst_win32_core PUBLIC advapi32 normaliz shell32 ole32 uuid)
# Wide-character Win32 calls only; the C library's printf with the C99
# formats the core uses.
target_compile_definitions(twinlst_win32_core PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                           _WIN32_WINNT=0x0601 __USE_MINGW_ANSI_STDIO=1)

add_executable(twinlst_windows driver/main.cc platform/win32/throw_handlers.cc ${area_sources})
target_compile_definitions(twinlst_windows PRIVATE TWINLST_AREA_IN_FILE)
target_link_libraries(twinlst_windows PRIVATE twinlst_win32_core)
target_link_options(twinlst_windows PRIVATE -s -Wl,--gc-sections)
set_target_properties(twinlst_windows PROPERTIES OUTPUT_NAME twinlst-windows)

# The DOS program, as cmake --preset dos builds it (before its seal).
include(ExternalProject)
ExternalProject_Add(twinlst_dos_part
  SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR}/dos
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_SOURCE_DIR}/cmake/dos-toolchain.cmake -DCMAKE_BUILD_TYPE=
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target twinlst_exe
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${CMAKE_CURRENT_BINARY_DIR}/dos/twinlst-unsealed.exe)

find_program(TWINLST_HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
twinlst_seal_tool(${TWINLST_HOST_CXX})
add_custom_command(OUTPUT twinlst_join
  COMMAND ${TWINLST_HOST_CXX} -std=c++20 -O2 -Wall -Wextra ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/join_tool.cc
          -o twinlst_join
  DEPENDS platform/win32/join_tool.cc
  COMMENT "Building the join tool for the build machine")
add_custom_command(OUTPUT TWINLST.EXE
  COMMAND ./twinlst_join $<TARGET_FILE:twinlst_windows> dos/twinlst-unsealed.exe TWINLST.EXE
  COMMAND ./twinlst_seal TWINLST.EXE
  DEPENDS twinlst_windows ${CMAKE_CURRENT_BINARY_DIR}/dos/twinlst-unsealed.exe ${CMAKE_CURRENT_BINARY_DIR}/twinlst_seal
          ${CMAKE_CURRENT_BINARY_DIR}/twinlst_join
  COMMENT "Joining the Windows and the DOS program into TWINLST.EXE and sealing it")
add_custom_target(twinlst_exe ALL DEPENDS TWINLST.EXE)
add_dependencies(twinlst_exe twinlst_dos_part)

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
         ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/*_fixture.cc)
    add_executable(twinlst_win32_tests ${win32_test_sources} ${area_sources})
    target_link_libraries(twinlst_win32_tests PRIVATE twinlst_win32_core gtest gtest_main)
  endif()
endif()
