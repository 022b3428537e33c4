# Starts the program with no display at all and checks what it says. Without
# a runtime folder there is no default Wayland socket to find either.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=WAYLAND_SOCKET
            --unset=XDG_RUNTIME_DIR --unset=QT_QPA_PLATFORM ${PROGRAM}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    TIMEOUT 60)
if(status EQUAL 0 OR NOT status MATCHES "^[0-9]+$")
    message(FATAL_ERROR "exit status ${status}, expected a failure")
endif()
if(NOT out STREQUAL "")
    message(FATAL_ERROR "unexpected standard output: ${out}")
endif()
string(REGEX MATCHALL "\n" breaks "${err}")
list(LENGTH breaks lines)
if(NOT lines EQUAL 1 OR NOT err MATCHES "^Zeichenfluss: Keine grafische Anzeige erreichbar")
    message(FATAL_ERROR "expected one German line on standard error, got: ${err}")
endif()
