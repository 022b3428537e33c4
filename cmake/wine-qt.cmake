# The Qt tests under Wine, through the wrapper bin/wine-qt: WINEPATH finds
# Qt's and MinGW's DLLs (Qt finds its plugins from the place of
# Qt6Core.dll), and the tests' QT_ variables, which Wine would drop, go on as
# WINEQT_ ones. WINEPATH's semicolons cannot go through a CMake list, hence
# a wrapper rather than more `env` arguments.

function(zf_windows_path out path)
    string(REPLACE "/" "\\" path "${path}")
    set(${out} "Z:${path}" PARENT_SCOPE)
endfunction()

get_target_property(_zf_qtcore Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT _zf_qtcore)
    get_target_property(_zf_qtcore Qt6::Core IMPORTED_LOCATION)
endif()
get_filename_component(_zf_qt_bin "${_zf_qtcore}" DIRECTORY)
set(_zf_dll_dirs "${_zf_qt_bin}")
foreach(dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE _zf_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${_zf_dll}" OR NOT EXISTS "${_zf_dll}")
        message(FATAL_ERROR "MinGW's ${dll} not found")
    endif()
    get_filename_component(_zf_dir "${_zf_dll}" DIRECTORY)
    list(APPEND _zf_dll_dirs "${_zf_dir}")
endforeach()
list(REMOVE_DUPLICATES _zf_dll_dirs)
set(ZF_WINE_DLL_DIRS ${_zf_dll_dirs} CACHE INTERNAL "Folders of the DLLs the Windows programs need")
set(_zf_winepath "")
foreach(dir IN LISTS _zf_dll_dirs)
    zf_windows_path(_zf_win "${dir}")
    string(APPEND _zf_winepath "${_zf_win};")
endforeach()

# The offscreen platform finds no fonts on Windows but those in
# QT_QPA_FONTDIR, one folder: Debian's DejaVu and Liberation fonts gathered
# in one, the sans-serif faces the windows ask for on Linux as well.
set(_zf_fonts ${CMAKE_BINARY_DIR}/wine-fonts)
file(MAKE_DIRECTORY ${_zf_fonts})
file(GLOB _zf_font_files /usr/share/fonts/truetype/dejavu/*.ttf /usr/share/fonts/truetype/liberation2/*.ttf)
if(NOT _zf_font_files)
    message(FATAL_ERROR "No DejaVu or Liberation fonts (Debian: fonts-dejavu-core, fonts-liberation2)")
endif()
foreach(font IN LISTS _zf_font_files)
    get_filename_component(_zf_name "${font}" NAME)
    file(CREATE_LINK "${font}" "${_zf_fonts}/${_zf_name}" SYMBOLIC COPY_ON_ERROR)
endforeach()
zf_windows_path(ZF_WINE_FONTDIR "${_zf_fonts}")
set(ZF_WINEPATH "${_zf_winepath}")

set(ZF_WINE_START ${PROJECT_SOURCE_DIR}/tools/windows/wine-start.sh)
configure_file(${PROJECT_SOURCE_DIR}/tools/windows/wine-qt.in ${CMAKE_BINARY_DIR}/bin/wine-qt @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR env ${ZF_WINE_ENV} ${CMAKE_BINARY_DIR}/bin/wine-qt)
