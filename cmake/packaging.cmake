# make package: a Debian package of both programs with CPack, with what
# Debian's policy and the desktops expect beside them: manual pages, the
# copyright in the machine-readable format, the changelog, the desktop
# entry, icons at every size and the AppStream data.

set(ZF_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/zeichenfluss)

# Compressed as Debian wants them: best compression, no name or time stamp.
set(zf_gzipped)
foreach(doc docs/zeichenfluss.1 docs/zeichenfluss-convert.1 docs/changelog)
    get_filename_component(name ${doc} NAME)
    set(out ${CMAKE_BINARY_DIR}/docs/${name}.gz)
    add_custom_command(OUTPUT ${out}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/docs
                       COMMAND sh -c "gzip -9n -c \"$0\" >\"$1\"" ${PROJECT_SOURCE_DIR}/${doc} ${out}
                       DEPENDS ${PROJECT_SOURCE_DIR}/${doc} VERBATIM)
    list(APPEND zf_gzipped ${out})
endforeach()
add_custom_target(zf_docs ALL DEPENDS ${zf_gzipped})

install(FILES ${CMAKE_BINARY_DIR}/docs/zeichenfluss.1.gz ${CMAKE_BINARY_DIR}/docs/zeichenfluss-convert.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/docs/changelog.gz ${PROJECT_SOURCE_DIR}/docs/copyright
        DESTINATION ${ZF_DOC_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/cmake/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zeichenfluss)

# A stripped package's programs without the compiler's notes either, as
# Debian's own packaging strips them.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(program zeichenfluss zeichenfluss-convert)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                                    --remove-section=.note
                                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                            COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zeichenfluss)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Talvena Software GmbH")
set(CPACK_PACKAGE_CONTACT "Talvena Software GmbH <info@talvena.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Wandelt CSV- und Textdateien von ISO-8859-1(5) in UTF-8 um")
# Lines of at most 80 characters, as Debian's control files want them.
set(CPACK_PACKAGE_DESCRIPTION
    "Zeichenfluss bereitet Exporte für den Import in das Quellmark System vor:
es wandelt eine CSV- oder Textdatei aus Windows-1252 in UTF-8 ohne
Byte-Order-Mark um, lässt leere Zeilen weg, beendet jede Zeile mit CR LF
und schreibt das Ergebnis neben die Quelle (kunden.csv ergibt
kunden-utf8.csv). Die Quelldatei wird nur gelesen.

Das Paket enthält das Fensterprogramm zeichenfluss und den Befehl
zeichenfluss-convert für Skripte, der auch als Filter arbeitet.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.talvena.example/")
# The libraries the programs link, found by dpkg-shlibdeps; the Qt
# platform plugins, which the window program loads at run time and no link
# reveals; the fonts its windows are laid out with, without which a caption
# may not fit its button.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
list(JOIN ZF_FONT_PACKAGES ", " zf_fonts)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, ${zf_fonts}")

include(CPack)
