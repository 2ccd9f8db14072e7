# Runs PROGRAM TIMES times; the first run that does not end with 0 fails.
# cmake -DPROGRAM=<path> -DTIMES=<n> -P RunRepeatedly.cmake
#
# ThreadSanitizer holds each exiting process for a second, for threads that
# are still running; these programs race their own exit at once, and a
# second per run would make the loop take minutes.
set(ENV{TSAN_OPTIONS} "$ENV{TSAN_OPTIONS}:atexit_sleep_ms=0")
foreach(nRun RANGE 1 ${TIMES})
    execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE nResult)
    if(NOT nResult EQUAL 0)
        message(FATAL_ERROR "run ${nRun} of ${TIMES} ended with ${nResult}")
    endif()
endforeach()
