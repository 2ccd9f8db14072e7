# A burst of orders and a close right after it: the test proxy reports every
# order it received, also those still unread when the client's end came.
#   cmake -DPROXY=... -DHOST=... -DORDERS=n [-DEMULATOR=...] -P CheckBurst.cmake
execute_process(COMMAND ${EMULATOR} ${PROXY} --clients 1 --seconds 60
                COMMAND ${EMULATOR} ${HOST} ${ORDERS}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REGEX MATCHALL "proxy: received type 0x01, 3668 bytes: \\(stock order\\)" received "${out}")
list(LENGTH received nReceived)
set(faults "")
if(NOT rc EQUAL 0)
    string(APPEND faults "  the host ended with ${rc}\n")
endif()
if(NOT out MATCHES "orders written: ${ORDERS} of ${ORDERS}, CloseByInstance: 1, disconnected: 1\n")
    string(APPEND faults "  the host did not write every order, close and see its disconnect\n")
endif()
if(NOT nReceived EQUAL ORDERS)
    string(APPEND faults "  the proxy reported ${nReceived} of ${ORDERS} orders\n")
endif()
if(faults)
    message(FATAL_ERROR "${faults}${out}${err}")
endif()
