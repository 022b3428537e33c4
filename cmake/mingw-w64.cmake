# Cross-build for 64-bit Windows with Debian's MinGW-w64 (POSIX threads);
# the tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime and the thread library linked in, so that each program
# runs on its own, without MinGW's DLLs beside it. Against Qt's DLLs, which
# use MinGW's runtime DLLs, the programs use those as well: one C++ runtime
# in the process.
if(NOT DEFINED ZF_MINGW_STATIC_RUNTIME OR ZF_MINGW_STATIC_RUNTIME)
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()

# Debian's wine64 package installs its loader outside PATH; the wine package
# adds the `wine` launcher.
find_program(ZF_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(NOT ZF_WINE)
    message(FATAL_ERROR "Wine is needed to run the Windows tests (Debian: wine64)")
endif()
# A Wine prefix of the build's own, so that a fresh build folder starts from
# a fresh prefix; file names in UTF-8 on the host side whatever the caller's
# locale (Wine takes its code page and its file-name encoding from it), no
# debug chatter, and no offer to install Mono or Gecko.
set(ZF_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
# ZF_WINE_ENV is kept so that the Qt tests can add their own settings.
set(ZF_WINE_ENV WINEPREFIX=${ZF_WINEPREFIX} LANG=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
# Through a starter that tries again where Wine failed to create the process
# at all (tools/windows/wine-start.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR env ${ZF_WINE_ENV} ${CMAKE_CURRENT_LIST_DIR}/../tools/windows/wine-start.sh
                                  ${ZF_WINE})
