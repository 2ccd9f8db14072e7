# Runs examples/run-demo.sh (or, given WINE, examples/run-demo-windows.sh) in
# one of the modes below and checks what the example host printed: its exit
# status, the lines it must show and the lines it must not.
#   cmake -DMODE=... -DSOURCE_DIR=... -DBUILD_DIR=... -P CheckDemo.cmake
#   cmake -DMODE=... -DSOURCE_DIR=... -DWINE=... -DPROXY=... -DHOST=... -P CheckDemo.cmake
# Every pattern is matched against the host's output; [DEMO] lines are callbacks.
set(replies
    "stock reply code=000 [^\n]* A=STOCK-3 B=STOCK-4 C=STOCK-6 D=B E=20261230\n"
    "futures and options reply code=000 [^\n]* A=FUT-4 B=FUT-5 C=FUT-6\n"
    "overseas stock reply code=000 [^\n]* A=OSTK-4 B=OSTK-5 C=OS-6\n"
    "overseas futures reply code=000 [^\n]* A=OFUT-4 B=OFUT-5 C=OFUT-6\n"
    "overseas bond reply code=000 [^\n]* A=BOND-4 B=BOND-5 C=BD-6\n"
    "split reply code=000 [^\n]* A=SPLIT-4 B=SPLIT-5 C=SPLIT-6\n")
set(trace_record "\\[DEMO\\] record [0-3] LibVer=1\\.0\\.7, SSL")
set(disconnected "\\[DEMO\\] disconnected \n")

# Per mode: the demo's options, the host's exit status, what must and what
# must not show, what must show on standard error, and how many seconds the
# whole demo may take at most (0: no bound).
set(reject "")
set(expect_err "")
set(seconds 0)
if(MODE STREQUAL "help")
    set(options --help)
    set(status 0)
    set(expect "^Usage: examples/run-demo(-windows)?\\.sh [^\n]*\n")
elseif(MODE STREQUAL "proxy_refused")
    # At once, with the proxy's own message: not after the wait for its port.
    set(options -- --no-such-option)
    set(status 2)
    set(expect "")
    set(expect_err "zq_test_proxy: --no-such-option: unknown option\r?\n"
        "the test proxy ended with status 2\n")
    if(WINE)
        set(seconds 20)  # Wine may take seconds to start a program
    else()
        set(seconds 5)
    endif()
elseif(MODE STREQUAL "default")
    # Each call and its result, each callback and reply, no trace records.
    set(options "")
    set(status 0)
    list(TRANSFORM replies PREPEND "\\[DEMO\\] " OUTPUT_VARIABLE expect)
    list(APPEND expect "ProxyConnect: 0\n" "InitializeWithPass: 0\n" "SendSplitOrder: 0\n"
         "\\[DEMO\\] login result 0 token=TOKEN1\n" "CloseByInstance: 1\n" "${disconnected}")
    set(reject "${trace_record}")
elseif(MODE STREQUAL "records")
    set(options --records)
    set(status 0)
    set(expect "SetRecordSwitch: 0\n" "${trace_record}Send" "${trace_record}Recv")
elseif(MODE STREQUAL "login_refused")
    set(options -- --login-result 508)
    set(status 1)
    set(expect "\\[DEMO\\] login result 1 token=\n" "IsConnect: 1\n" "orders written: 0 of 6")
elseif(MODE STREQUAL "order_refused")
    set(options -- --order-code 999)
    set(status 0)
    string(REPLACE "code=000" "code=999" expect "${replies}")
    list(TRANSFORM expect PREPEND "\\[DEMO\\] ")
elseif(MODE STREQUAL "reset")
    # The header read that fails is a heartbeat trigger; its request fails too.
    # The reset follows the fourth frame (the second order); the host's later
    # orders are written only if they leave before the reset arrives.
    set(options -- --reset-after 4)
    set(status 1)
    set(expect "orders written: [2-6] of 6, replies: [0-2]\n" "${disconnected}")
elseif(MODE STREQUAL "going_disconnect")
    set(options -- --going-disconnect X)
    set(status 1)
    set(expect "\\[DEMO\\] going disconnect X\n" "${disconnected}")
elseif(MODE STREQUAL "silent")
    # Two heartbeat requests go unanswered after the one of the connect, then
    # the third trigger declares the link lost.
    set(options -- --silent-after-login)
    set(status 1)
    set(heartbeat "\\[DEMO\\] heartbeat 0 <ESC>0HTBT\n")
    set(expect "SendSplitOrder: 0\n.*${heartbeat}.*${heartbeat}.*${disconnected}"
         "orders written: 6 of 6, replies: 0\n")
else()
    message(FATAL_ERROR "unknown demo mode '${MODE}'")
endif()

if(WINE)
    set(demo ${SOURCE_DIR}/examples/run-demo-windows.sh ${WINE} ${PROXY} ${HOST})
else()
    set(demo ${SOURCE_DIR}/examples/run-demo.sh ${BUILD_DIR})
endif()
string(TIMESTAMP started "%s" UTC)
execute_process(COMMAND ${demo} ${options} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(TIMESTAMP ended "%s" UTC)
# Wine 8 itself can die of SIGSEGV (status 139) as the host's process ends, when
# a thread that has just ended is still being torn down: the fault is in Wine's
# signal handling during NtTerminateProcess, with no frame of the program's own.
# It strikes about one run in 300. Only such a crash, after the host has printed
# its last call, makes the demo run once more; a second one fails.
if(WINE AND rc EQUAL 139 AND out MATCHES "\nCloseByInstance: [0-9-]+\n(.*\n)?IsConnect: [0-9]\n")
    message("${out}${err}--- Wine died of SIGSEGV as the process ended; running the demo again")
    string(TIMESTAMP started "%s" UTC)
    execute_process(COMMAND ${demo} ${options} OUTPUT_VARIABLE out ERROR_VARIABLE err
                    RESULT_VARIABLE rc)
    string(TIMESTAMP ended "%s" UTC)
endif()
math(EXPR took "${ended} - ${started}")
message("${out}${err}")
string(FIND "${out}" "--- the test proxy printed:" host_end)
string(SUBSTRING "${out}" 0 ${host_end} host_out)

set(faults "")
if(NOT rc EQUAL status)
    string(APPEND faults "  the demo ended with ${rc}, not ${status}\n")
endif()
foreach(pattern IN LISTS expect)
    if(NOT host_out MATCHES "${pattern}")
        string(APPEND faults "  missing: ${pattern}\n")
    endif()
endforeach()
foreach(pattern IN LISTS reject)
    if(host_out MATCHES "${pattern}")
        string(APPEND faults "  present: ${pattern}\n")
    endif()
endforeach()
foreach(pattern IN LISTS expect_err)
    if(NOT err MATCHES "${pattern}")
        string(APPEND faults "  missing on standard error: ${pattern}\n")
    endif()
endforeach()
if(seconds GREATER 0 AND took GREATER seconds)
    string(APPEND faults "  the demo took ${took} s, more than ${seconds} s\n")
endif()
if(faults)
    message(FATAL_ERROR "demo mode ${MODE}, ${demo} ${options}:\n${faults}")
endif()
