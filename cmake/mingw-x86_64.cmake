# The same code as a 64-bit Windows build: where a machine cannot run 32-bit
# programs (and so not 32-bit Wine), the Windows tests run on this one.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLE x86_64-w64-mingw32)
set(WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
