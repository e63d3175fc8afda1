# Cross build of the DOS program TWINLST.EXE: clang emits 16-bit real-mode
# code for a 386 (-march=i386: no cmov, which a 386, a 486 and DOSBox's
# default CPU lack), for size and without a frame pointer (nothing walks
# the stack, and every frame is smaller); ld.lld links it by
# platform/dos/dos.ld, and the build tools run on the build machine (see
# cmake/dos.cmake).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(TWINLST_DOS ON CACHE BOOL "Build the DOS program" FORCE)

find_program(TWINLST_CLANG NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_CXX_COMPILER ${TWINLST_CLANG})
set(CMAKE_CXX_COMPILER_TARGET i386-unknown-none)
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -mregparm=3 -Oz -fomit-frame-pointer -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables \
-fno-threadsafe-statics -fno-stack-protector -fno-pic -ffunction-sections -fdata-sections -nostdinc++ -nostdlibinc \
-DTWINLST_DOS=1")
set(CMAKE_ASM_FLAGS_INIT "-m16 -march=i386")
# The compiler cannot link a program for this target on its own: it is
# checked by compiling only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

find_program(TWINLST_LLD NAMES ld.lld-14 ld.lld REQUIRED)
find_program(TWINLST_OBJCOPY NAMES llvm-objcopy-14 llvm-objcopy objcopy REQUIRED)
set(CMAKE_CXX_LINK_EXECUTABLE
    "${TWINLST_LLD} -m elf_i386 --gc-sections --no-check-sections -T ${CMAKE_CURRENT_LIST_DIR}/../platform/dos/dos.ld <LINK_FLAGS> <OBJECTS> -o <TARGET>")
