# Runs PROGRAM TIMES times; the first run that does not end with 0 fails.
# cmake -DPROGRAM=<path> -DTIMES=<n> [-DEMULATOR=<runner>] -P RunRepeatedly.cmake
# A cross-built program runs through EMULATOR (Wine for Windows programs).
#
# ThreadSanitizer holds each exiting process for a second, for threads that
# are still running; these programs race their own exit at once, and a
# second per run would make the loop take minutes.
set(ENV{TSAN_OPTIONS} "$ENV{TSAN_OPTIONS}:atexit_sleep_ms=0")
# The output goes to a file rather than a pipe: Wine's server inherits the
# program's descriptors and outlives it by seconds, and a pipe would be read
# until it ends.
set(strOut "${CMAKE_CURRENT_BINARY_DIR}/run-repeatedly-${TIMES}.out")
foreach(nRun RANGE 1 ${TIMES})
    execute_process(COMMAND ${EMULATOR} ${PROGRAM} RESULT_VARIABLE nResult
                    OUTPUT_FILE ${strOut} ERROR_FILE ${strOut})
    if(NOT nResult EQUAL 0)
        file(READ ${strOut} strText)
        message(FATAL_ERROR "run ${nRun} of ${TIMES} ended with ${nResult}\n${strText}")
    endif()
endforeach()
file(REMOVE ${strOut})
