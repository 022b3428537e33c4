# make package: a Debian package of the program with CPack.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zeichenfluss)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Talvena Software GmbH")
set(CPACK_PACKAGE_CONTACT "Talvena Software GmbH <info@talvena.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Wandelt CSV- und Textdateien von ISO-8859-1(5) in UTF-8 um")
set(CPACK_PACKAGE_DESCRIPTION
    "Zeichenfluss bereitet Exporte für den Import in das Quellmark System vor: \
es wandelt eine CSV- oder Textdatei aus Windows-1252 in UTF-8 ohne BOM um, \
lässt leere Zeilen weg und schreibt die Datei name-utf8.csv neben die Quelle. \
Version ${ZF_VERSION_SHOWN}.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links, found by dpkg-shlibdeps, and the Qt
# platform plugins, which it loads at run time and no link reveals.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")


include(CPack)
