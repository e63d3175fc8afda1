# The DOS program: build-dos/TWINLST.EXE, from the same core as the Linux
# program with the DOS platform (platform/dos/) in place of
# platform/posix/.  Included by CMakeLists.txt when the DOS toolchain file
# (cmake/dos-toolchain.cmake) is in use.
#
# Steps: the core and the platform are compiled and linked into an ELF file
# by platform/dos/dos.ld; objcopy takes its load image, and the list area's
# segment alone and the code's; twinlst_mz puts the EXE header in front of the load image; twinlst_seal writes the check value into the
# result, as for the Linux program.  The two tools are built with the build
# machine's own compiler.
enable_language(ASM)

twinlst_core_sources(dos_sources dos)
list(APPEND dos_sources driver/main.cc platform/dos/start.S)

# The program is built for size (the toolchain's -Oz) whatever the build
# type: CMakeLists.txt makes an empty one Release, whose -O3 would come
# behind -Oz on every command line, win, and grow the code by half.
foreach(config DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
  set(CMAKE_CXX_FLAGS_${config} "")
endforeach()

add_executable(twinlst_dos_elf ${dos_sources})
target_include_directories(twinlst_dos_elf PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                           ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/include)
target_compile_options(twinlst_dos_elf PRIVATE -Wall -Wextra)
set_target_properties(twinlst_dos_elf PROPERTIES LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/dos.ld)

# The build machine's compiler for the two tools.
find_program(TWINLST_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
set(host_flags -std=c++20 -O2 -Wall -Wextra -I${CMAKE_CURRENT_SOURCE_DIR})
twinlst_seal_tool(${TWINLST_HOST_CXX})
add_custom_command(OUTPUT twinlst_mz
  COMMAND ${TWINLST_HOST_CXX} ${host_flags} ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/mz_tool.cc -o twinlst_mz
  DEPENDS platform/dos/mz_tool.cc
  COMMENT "Building the EXE header tool for the build machine")

add_custom_command(OUTPUT TWINLST.EXE
  COMMAND ${TWINLST_OBJCOPY} -O binary $<TARGET_FILE:twinlst_dos_elf> twinlst.img
  COMMAND ${TWINLST_OBJCOPY} -O binary --only-section=.listarea $<TARGET_FILE:twinlst_dos_elf> listarea.img
  COMMAND ${TWINLST_OBJCOPY} -O binary --only-section=.text $<TARGET_FILE:twinlst_dos_elf> code.img
  COMMAND ./twinlst_mz twinlst.img listarea.img code.img TWINLST.EXE
  # Kept unsealed for the Windows build, which joins it to its image and seals the whole.
  COMMAND ${CMAKE_COMMAND} -E copy TWINLST.EXE twinlst-unsealed.exe
  COMMAND ./twinlst_seal TWINLST.EXE
  DEPENDS twinlst_dos_elf ${CMAKE_CURRENT_BINARY_DIR}/twinlst_seal ${CMAKE_CURRENT_BINARY_DIR}/twinlst_mz
  BYPRODUCTS twinlst-unsealed.exe
  COMMENT "Writing and sealing TWINLST.EXE")
add_custom_target(twinlst_exe ALL DEPENDS TWINLST.EXE)

# PROBE.EXE, for the DOSBox suite: the same program with tests/dos/probe.cc
# in place of its entry, which calls the start-up checks and the handlers
# one by one (what DOSBox cannot bring about: an old processor, a critical
# error, Ctrl-Break), the whole run with a DOS function failing, and the run
# with a console of its own.  Sealed as TWINLST.EXE is: those runs save into
# it.
list(REMOVE_ITEM dos_sources driver/main.cc)
add_executable(twinlst_probe_elf ${dos_sources} tests/dos/probe.cc)
target_include_directories(twinlst_probe_elf PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                           ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/include)
target_compile_options(twinlst_probe_elf PRIVATE -Wall -Wextra)
set_target_properties(twinlst_probe_elf PROPERTIES LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/dos.ld)
add_custom_command(OUTPUT PROBE.EXE
  COMMAND ${TWINLST_OBJCOPY} -O binary $<TARGET_FILE:twinlst_probe_elf> probe.img
  COMMAND ${TWINLST_OBJCOPY} -O binary --only-section=.listarea $<TARGET_FILE:twinlst_probe_elf> probe-listarea.img
  COMMAND ${TWINLST_OBJCOPY} -O binary --only-section=.text $<TARGET_FILE:twinlst_probe_elf> probe-code.img
  COMMAND ./twinlst_mz probe.img probe-listarea.img probe-code.img PROBE.EXE
  COMMAND ./twinlst_seal PROBE.EXE
  DEPENDS twinlst_probe_elf ${CMAKE_CURRENT_BINARY_DIR}/twinlst_seal ${CMAKE_CURRENT_BINARY_DIR}/twinlst_mz
  COMMENT "Writing and sealing PROBE.EXE")
add_custom_target(twinlst_probe ALL DEPENDS PROBE.EXE)
