# zf_windows_resources(TARGET DESCRIPTION): gives a Windows executable the
# program icon (its whole icon group), the version information with
# DESCRIPTION as its file description, and the application manifest
# (resources/zeichenfluss.rc.in). Does nothing elsewhere.
function(zf_windows_resources target description)
    if(NOT WIN32)
        return()
    endif()
    set(ZF_ICON_ICO ${PROJECT_SOURCE_DIR}/resources/pictures/zeichenfluss.ico)
    set(ZF_MANIFEST ${PROJECT_SOURCE_DIR}/resources/zeichenfluss.manifest)
    set(ZF_EXE_NAME ${target})
    set(ZF_EXE_DESCRIPTION "${description}")
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/resources/zeichenfluss.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    # The resources change with the pictures and the manifest they name.
    set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${ZF_ICON_ICO} ${ZF_MANIFEST})
endfunction()
