# The test proxy's command line: --help prints its usage and ends with 0; an
# option it does not know is refused on standard error with status 2.
#   cmake -DPROXY=... [-DEMULATOR=...] -P CheckOptions.cmake
set(faults "")
execute_process(COMMAND ${EMULATOR} ${PROXY} --help
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "usage: zq_test_proxy[^\n]*\n  --clients N ")
    string(APPEND faults "--help ended with ${rc} and printed:\n${out}${err}\n")
endif()
execute_process(COMMAND ${EMULATOR} ${PROXY} --clients 1 --no-such-option
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 2 OR NOT err MATCHES "--no-such-option: unknown option" OR out MATCHES "PORT=")
    string(APPEND faults "an unknown option ended with ${rc} and printed:\n${out}${err}\n")
endif()
if(faults)
    message(FATAL_ERROR "${faults}")
endif()
