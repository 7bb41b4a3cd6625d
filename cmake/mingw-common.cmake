# What the MinGW-w64 builds share; the including file sets MINGW_TRIPLE and WINE_ARCH.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model unless told: GoogleTest needs std::mutex, which the
# win32 model lacks. The program the player gets is built with the win32 model
# (MINGW_THREADS win32): the posix model's thread library imports functions
# that Windows XP lacks (GetTickCount64).
if(NOT MINGW_THREADS)
  set(MINGW_THREADS posix)
endif()
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-${MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-${MINGW_THREADS})
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every .exe imports only Windows' own DLLs: nothing of MinGW to ship beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CTest (and test discovery) run the programs through Wine, in a prefix of the
# build folder's own.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "/usr/bin/env;WINEARCH=${WINE_ARCH};${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh;${CMAKE_BINARY_DIR}/wineprefix")
