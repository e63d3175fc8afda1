# Cross build of the Windows program TWINLST.EXE with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64), linked statically so that the file needs nothing
# beside it; the build tools run on the build machine (see
# cmake/windows.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TWINLST_WINDOWS ON CACHE BOOL "Build the Windows program" FORCE)

find_program(TWINLST_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix REQUIRED)
find_program(TWINLST_MINGW_CC NAMES x86_64-w64-mingw32-gcc-posix REQUIRED)
find_program(TWINLST_MINGW_RC NAMES x86_64-w64-mingw32-windres)
set(CMAKE_CXX_COMPILER ${TWINLST_MINGW_CXX})
set(CMAKE_C_COMPILER ${TWINLST_MINGW_CC})  # GoogleTest's build asks for C too
if(TWINLST_MINGW_RC)
  set(CMAKE_RC_COMPILER ${TWINLST_MINGW_RC})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
