# Fails when an object built for an instruction set beyond the baseline
# (AVX2) defines a symbol other files may share: a weak or COMDAT copy of an
# inline function or template (std::popcount, say), or any global outside
# the file's own namespace. The linker keeps one copy of such a function for
# every caller, and if it keeps this one, code for that instruction set runs
# on processors without it.
#
#   cmake -DNM=nm -DNAMESPACE=modToUTF8::encode::avx2 -DOBJECTS="a.o;b.o" -P isa_symbols.cmake

foreach(var NM NAMESPACE OBJECTS)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "isa_symbols.cmake needs -D${var}=...")
    endif()
endforeach()

set(failed FALSE)
foreach(object IN LISTS OBJECTS)
    execute_process(COMMAND "${NM}" -C --defined-only "${object}"
                    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${NM} failed on ${object}: ${errors}")
    endif()
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(own 0)
    set(shared "")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^[0-9a-fA-F]* ?([A-Za-z?]) (.+)$")
            continue()
        endif()
        set(type "${CMAKE_MATCH_1}")
        set(name "${CMAKE_MATCH_2}")
        # Lower case is local to the object, but u, v and w are unique and weak globals.
        if(type MATCHES "^[a-tx-z?]$")
            continue()
        endif()
        string(FIND "${name}" "${NAMESPACE}::" at)
        if(at EQUAL 0)
            math(EXPR own "${own} + 1")
        elseif(name MATCHES "^DW\\.ref\\.__gxx_personality" OR
               (type STREQUAL "V" AND name MATCHES "^typeinfo (name )?for "))
            # Data, not code, alike from every file: the address of the C++
            # runtime's unwinding routine; type descriptions that clang's
            # -fsanitize=function emits for each function's type.
        else()
            list(APPEND shared "  ${type} ${name}")
        endif()
    endforeach()
    if(own EQUAL 0)
        # An nm that cannot read the objects (LTO without its plugin) lists nothing.
        message(SEND_ERROR "${object}: ${NM} lists nothing of ${NAMESPACE}")
        set(failed TRUE)
    endif()
    if(shared)
        list(JOIN shared "\n" shared)
        message(SEND_ERROR "${object} defines symbols other files may share, "
                           "built for its instruction set:\n${shared}")
        set(failed TRUE)
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "Give the code built for an instruction set internal linkage or its own "
                        "namespace, and no std:: templates left out of line.")
endif()
