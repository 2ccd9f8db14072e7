# Runs examples/run-demo.sh (or, given WINE, examples/run-demo-windows.sh) and
# checks that the example host got a reply of each order family back, carrying
# the texts its order sent.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -P CheckDemo.cmake
#   cmake -DSOURCE_DIR=... -DWINE=... -DPROXY=... -DHOST=... -P CheckDemo.cmake
if(WINE)
    set(demo ${SOURCE_DIR}/examples/run-demo-windows.sh ${WINE} ${PROXY} ${HOST})
else()
    set(demo ${SOURCE_DIR}/examples/run-demo.sh ${BUILD_DIR})
endif()
execute_process(COMMAND ${demo} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
message("${out}${err}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${demo} ended with ${rc}")
endif()

set(replies
    "stock reply code=000 [^\n]* A=STOCK-3 B=STOCK-4 C=STOCK-6 D=B E=20261230\n"
    "futures and options reply code=000 [^\n]* A=FUT-4 B=FUT-5 C=FUT-6\n"
    "overseas stock reply code=000 [^\n]* A=OSTK-4 B=OSTK-5 C=OS-6\n"
    "overseas futures reply code=000 [^\n]* A=OFUT-4 B=OFUT-5 C=OFUT-6\n"
    "overseas bond reply code=000 [^\n]* A=BOND-4 B=BOND-5 C=BD-6\n"
    "split reply code=000 [^\n]* A=SPLIT-4 B=SPLIT-5 C=SPLIT-6\n")
set(missing "")
foreach(reply IN LISTS replies)
    if(NOT out MATCHES "\\[DEMO\\] ${reply}")
        string(APPEND missing "  ${reply}")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "replies missing from the host's output:\n${missing}")
endif()
