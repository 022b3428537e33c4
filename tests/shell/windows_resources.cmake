# Reads the icon and the version resource back from the built zeichenfluss.exe:
# the icon group must hold the one 16 x 16 picture as committed, the fixed
# version fields VERSION, the strings the product name and the shown version.
# -DPROGRAM= -DWRESTOOL= -DICOTOOL= -DICON= -DVERSION= -DSHOWN= -DWORK=
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

execute_process(COMMAND ${WRESTOOL} --extract --type=14 --output=${WORK} ${PROGRAM}
                RESULT_VARIABLE status ERROR_VARIABLE err)
file(GLOB icons ${WORK}/*.ico)
list(LENGTH icons count)
if(NOT status EQUAL 0 OR NOT count EQUAL 1)
    message(FATAL_ERROR "expected one icon group, got ${count} (${status}): ${err}")
endif()
execute_process(COMMAND ${ICOTOOL} --list ${icons} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
string(STRIP "${listing}" listing)
if(NOT status EQUAL 0 OR NOT listing MATCHES "^--icon --index=1 --width=16 --height=16 [^\n]*$")
    message(FATAL_ERROR "the icon group is not one 16 x 16 picture: ${listing}")
endif()
# The picture itself, byte for byte: in the .ico it follows the 6-byte
# header and the one 16-byte directory entry.
set(picture_file ${WORK}/picture.bin)
execute_process(COMMAND ${WRESTOOL} --extract --raw --type=3 ${PROGRAM}
                OUTPUT_FILE ${picture_file} RESULT_VARIABLE status)
file(READ ${picture_file} got HEX)
file(READ ${ICON} expected OFFSET 22 HEX)
if(NOT status EQUAL 0 OR NOT got STREQUAL expected)
    message(FATAL_ERROR "the icon's picture in the program differs from ${ICON}")
endif()

set(version_file ${WORK}/version.bin)
execute_process(COMMAND ${WRESTOOL} --extract --raw --type=16 ${PROGRAM}
                OUTPUT_FILE ${version_file} RESULT_VARIABLE status)
file(SIZE ${version_file} size)
if(NOT status EQUAL 0 OR size EQUAL 0)
    message(FATAL_ERROR "no version resource (${status})")
endif()
file(READ ${version_file} hex HEX)

# VS_FIXEDFILEINFO: the signature 0xFEEF04BD, the structure's version, then
# the file and the product version as two little-endian double words each.
string(FIND "${hex}" "bd04effe" at)
math(EXPR odd "${at} % 2")
if(at LESS 0 OR odd)
    message(FATAL_ERROR "no fixed version information")
endif()
function(dword out offset)
    math(EXPR pos "${at} + ${offset} * 2")
    string(SUBSTRING "${hex}" ${pos} 8 le)
    string(REGEX REPLACE "^(..)(..)(..)(..)$" "\\4\\3\\2\\1" be "${le}")
    math(EXPR value "0x${be}")
    set(${out} ${value} PARENT_SCOPE)
endfunction()
function(four_part out ms_offset)
    dword(ms ${ms_offset})
    math(EXPR ls_offset "${ms_offset} + 4")
    dword(ls ${ls_offset})
    math(EXPR a "${ms} >> 16")
    math(EXPR b "${ms} & 65535")
    math(EXPR c "${ls} >> 16")
    math(EXPR d "${ls} & 65535")
    set(${out} "${a}.${b}.${c}.${d}" PARENT_SCOPE)
endfunction()
four_part(file_version 8)
four_part(product_version 16)
if(NOT file_version STREQUAL VERSION OR NOT product_version STREQUAL VERSION)
    message(FATAL_ERROR "file version ${file_version}, product version ${product_version}, expected ${VERSION}")
endif()

# The strings are UTF-16LE, each value after its key's terminator and a
# padding to four bytes.
function(utf16 out text)
    string(HEX "${text}" h)
    string(REGEX REPLACE "(..)" "\\100" h "${h}")
    set(${out} "${h}" PARENT_SCOPE)
endfunction()
foreach(pair "ProductName=Zeichenfluss" "FileDescription=Zeichenfluss"
             "FileVersion=${SHOWN}" "ProductVersion=${SHOWN}" "OriginalFilename=zeichenfluss.exe")
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${pair}")
    utf16(key "${CMAKE_MATCH_1}")
    utf16(value "${CMAKE_MATCH_2}")
    if(NOT hex MATCHES "${key}0000(0000)?${value}0000")
        message(FATAL_ERROR "the version strings lack ${pair}")
    endif()
endforeach()
