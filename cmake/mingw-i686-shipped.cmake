# The 32-bit program the player gets: the win32 thread model, whose runtime
# imports only what Windows XP has. Built by the i686 build as a build of its
# own (see dist/), since its tests need the posix model.
set(MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
