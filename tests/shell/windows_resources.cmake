# Reads the icon, the version resource and the manifest back from a built
# executable: the icon group must hold the pictures of ICON as committed
# (the 16 x 16 one first, then 32, 48 and 256 px), the fixed version fields
# VERSION, the strings the product name, the shown version, the program's
# file name and DESCRIPTION; the manifest must make paths of any length and
# per-monitor DPI awareness the program's own.
# -DPROGRAM= -DWRESTOOL= -DICOTOOL= -DICON= -DVERSION= -DSHOWN= -DDESCRIPTION= -DWORK=
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(original ${PROGRAM} NAME)

# The little-endian double word at byte BYTE (an expression) of the bytes
# that variable HEXVAR holds as hex text.
function(le32 out hexvar byte)
    math(EXPR pos "(${byte}) * 2")
    string(SUBSTRING "${${hexvar}}" ${pos} 8 le)
    string(REGEX REPLACE "^(..)(..)(..)(..)$" "\\4\\3\\2\\1" be "${le}")
    math(EXPR value "0x${be}")
    set(${out} ${value} PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${WRESTOOL} --extract --type=14 --output=${WORK} ${PROGRAM}
                RESULT_VARIABLE status ERROR_VARIABLE err)
file(GLOB icons ${WORK}/*.ico)
list(LENGTH icons count)
if(NOT status EQUAL 0 OR NOT count EQUAL 1)
    message(FATAL_ERROR "expected one icon group, got ${count} (${status}): ${err}")
endif()
execute_process(COMMAND ${ICOTOOL} --list ${icons} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
string(REGEX REPLACE "--palette-size=[0-9]+" "" listing "${listing}")
string(REGEX REPLACE "[ \n]+" " " listing "${listing}")
string(STRIP "${listing}" listing)
set(expected_listing
    "--icon --index=1 --width=16 --height=16 --bit-depth=24 "
    "--icon --index=2 --width=32 --height=32 --bit-depth=32 "
    "--icon --index=3 --width=48 --height=48 --bit-depth=32 "
    "--icon --index=4 --width=256 --height=256 --bit-depth=32")
string(JOIN "" expected_listing ${expected_listing})
if(NOT status EQUAL 0 OR NOT listing STREQUAL expected_listing)
    message(FATAL_ERROR "the icon group is not 16 (24-bit), 32, 48 and 256 px: ${listing}")
endif()
# Each picture itself, byte for byte, as the committed .ico's directory
# places it: entry i at 6 + 16 i, its size and offset at 8 and 12 in it.
file(READ ${ICON} ico HEX)
foreach(index 1 2 3 4)
    math(EXPR entry "6 + 16 * (${index} - 1)")
    le32(size ico "${entry} + 8")
    le32(offset ico "${entry} + 12")
    file(READ ${ICON} expected OFFSET ${offset} LIMIT ${size} HEX)
    set(picture_file ${WORK}/picture-${index}.bin)
    execute_process(COMMAND ${WRESTOOL} --extract --raw --type=3 --name=${index} ${PROGRAM}
                    OUTPUT_FILE ${picture_file} RESULT_VARIABLE status)
    file(READ ${picture_file} got HEX)
    if(NOT status EQUAL 0 OR NOT got STREQUAL expected)
        message(FATAL_ERROR "picture ${index} in the program differs from ${ICON}")
    endif()
endforeach()

set(manifest_file ${WORK}/manifest.xml)
execute_process(COMMAND ${WRESTOOL} --extract --raw --type=24 --name=1 ${PROGRAM}
                OUTPUT_FILE ${manifest_file} RESULT_VARIABLE status)
file(READ ${manifest_file} manifest)
string(REGEX REPLACE "<!--([^-]|-[^-])*-->" "" manifest "${manifest}")
foreach(want "<longPathAware[^>]*>true</longPathAware>"
             "<dpiAwareness[^>]*>PerMonitorV2</dpiAwareness>"
             "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"
             "<requestedExecutionLevel level=\"asInvoker\"")
    if(NOT status EQUAL 0 OR NOT manifest MATCHES "${want}")
        message(FATAL_ERROR "the manifest lacks ${want}: ${manifest}")
    endif()
endforeach()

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
math(EXPR fixed "${at} / 2")
function(four_part out ms_offset)
    le32(ms hex "${fixed} + ${ms_offset}")
    le32(ls hex "${fixed} + ${ms_offset} + 4")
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
    # The umlauts and ß, from UTF-8 to their one code unit.
    foreach(pair c3a4=e4 c3b6=f6 c3bc=fc c384=c4 c396=d6 c39c=dc c39f=df)
        string(REPLACE "=" ";" pair "${pair}")
        list(GET pair 0 from)
        list(GET pair 1 to)
        string(REPLACE "${from}" "${to}" h "${h}")
    endforeach()
    string(REGEX REPLACE "(..)" "\\100" h "${h}")
    set(${out} "${h}" PARENT_SCOPE)
endfunction()
foreach(pair "ProductName=Zeichenfluss" "FileDescription=${DESCRIPTION}"
             "FileVersion=${SHOWN}" "ProductVersion=${SHOWN}" "OriginalFilename=${original}")
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${pair}")
    utf16(key "${CMAKE_MATCH_1}")
    utf16(value "${CMAKE_MATCH_2}")
    if(NOT hex MATCHES "${key}0000(0000)?${value}0000")
        message(FATAL_ERROR "the version strings lack ${pair}")
    endif()
endforeach()
