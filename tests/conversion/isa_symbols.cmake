# Fails when an object built for an instruction set beyond the baseline
# (AVX2) defines a symbol other files may share: a weak or COMDAT copy of an
# inline function or template (std::popcount, say), or any global outside
# the file's own namespace. The linker keeps one copy of such a function for
# every caller, and if it keeps this one, code for that instruction set runs
# on processors without it.
#
#   cmake -DNM=nm -DNAMESPACE="modToUTF8::encode::avx2;modToUTF8::blockhash::avx2"
#         -DOBJECTS="a.o;b.o" [-DCOMPILE_COMMANDS=build/compile_commands.json]
#         -P isa_symbols.cmake
#
# Each object defines its globals in one of the namespaces NAMESPACE lists.
#
# With COMPILE_COMMANDS, every object the build compiles with an
# instruction-set flag must be among OBJECTS: a file given such a flag of
# its own, outside the library of objects that is checked, fails too.

cmake_minimum_required(VERSION 3.25)

foreach(var NM NAMESPACE OBJECTS)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "isa_symbols.cmake needs -D${var}=...")
    endif()
endforeach()

set(failed FALSE)
set(checked "")
foreach(object IN LISTS OBJECTS)
    cmake_path(NORMAL_PATH object)
    list(APPEND checked "${object}")
endforeach()
if(DEFINED COMPILE_COMMANDS AND EXISTS "${COMPILE_COMMANDS}") # not with every generator
    file(READ "${COMPILE_COMMANDS}" commands)
    string(JSON count LENGTH "${commands}")
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        string(JSON command GET "${commands}" ${i} command)
        if(NOT command MATCHES
           "(^| )(-m(avx|sse3|ssse3|sse4|popcnt|bmi|lzcnt|fma|f16c|aes|pclmul|sha|arch=)|/arch:)")
            continue()
        endif()
        string(JSON folder GET "${commands}" ${i} directory)
        string(JSON source GET "${commands}" ${i} file)
        if(command MATCHES " (-o |[-/]Fo)([^ ]+)")
            cmake_path(ABSOLUTE_PATH CMAKE_MATCH_2 BASE_DIRECTORY "${folder}" NORMALIZE
                       OUTPUT_VARIABLE object)
            if(NOT object IN_LIST checked)
                message(SEND_ERROR "${source} is compiled for an instruction set, "
                                   "but its object ${object} is not checked here")
                set(failed TRUE)
            endif()
        endif()
    endforeach()
endif()

foreach(object IN LISTS checked)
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
        set(ours FALSE)
        foreach(namespace IN LISTS NAMESPACE)
            string(FIND "${name}" "${namespace}::" at)
            if(at EQUAL 0)
                set(ours TRUE)
            endif()
        endforeach()
        if(ours)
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
