# Installs the build tree into a scratch prefix, checks what landed there, and
# builds and runs a small C host against it: on Linux once with find_package,
# once with the flags pkg-config gives; on Windows with find_package and the
# project's toolchain file, the host running under the emulator (Wine).
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DLIBDIR=... -DGENERATOR=... -DOBJDUMP=...
#     Linux:   -DC_COMPILER=... -DC_FLAGS=... -DLINKER_FLAGS=... -DPKG_CONFIG=... -DREADELF=...
#     Windows: -DTOOLCHAIN=... -DEMULATOR=... -DWINDRES=... -DSOURCE_DIR=... -DDEPS_DIR=...
#         -P InstallTest.cmake
set(here ${CMAKE_CURRENT_LIST_DIR})
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# The output goes to a file rather than a pipe: Wine's server inherits the
# program's descriptors and outlives it by seconds, and a pipe would be read
# until it ends.
function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_FILE ${WORK_DIR}/run.out
                    ERROR_FILE ${WORK_DIR}/run.err)
    file(READ ${WORK_DIR}/run.out out)
    file(READ ${WORK_DIR}/run.err err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${what} failed (${rc}):\n${out}${err}")
    endif()
    string(REPLACE "\r\n" "\n" out "${out}")
    set(out "${out}" PARENT_SCOPE)
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# Exactly these files: no core library, no test program, no test support.
if(TOOLCHAIN)
    set(library bin/ZQProxyLib.dll)
    set(expected ${library} ${library}.debug ${LIBDIR}/ZQProxyLib.lib ${LIBDIR}/ZQProxyLib.def)
else()
    set(library ${LIBDIR}/libZQProxyLib.so.1.0.7)
    set(expected ${library} ${library}.debug ${LIBDIR}/libZQProxyLib.so.1
                 ${LIBDIR}/libZQProxyLib.so)
endif()
list(APPEND expected
    include/ZQProxyLib.h
    ${LIBDIR}/cmake/ZQProxyLib/ZQProxyLibConfig.cmake
    ${LIBDIR}/cmake/ZQProxyLib/ZQProxyLibConfigVersion.cmake
    ${LIBDIR}/cmake/ZQProxyLib/ZQProxyLibTargets-CONFIG.cmake
    ${LIBDIR}/cmake/ZQProxyLib/ZQProxyLibTargets.cmake
    ${LIBDIR}/pkgconfig/zqproxylib.pc)
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
list(TRANSFORM installed REPLACE "ZQProxyLibTargets-[a-z]+\\.cmake$" "ZQProxyLibTargets-CONFIG.cmake")
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
    string(REPLACE ";" "\n  " installed "${installed}")
    string(REPLACE ";" "\n  " expected "${expected}")
    message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()

# The library carries no debug sections; they are in the file beside it, which
# its .gnu_debuglink section names.
get_filename_component(library_name ${library} NAME)
run("objdump -h" ${OBJDUMP} -h ${prefix}/${library})
if(out MATCHES " \\.debug_[a-z]+ ")
    message(FATAL_ERROR "${library} carries debug sections:\n${out}")
endif()
if(NOT out MATCHES " \\.gnu_debuglink ")
    message(FATAL_ERROR "${library} has no .gnu_debuglink section:\n${out}")
endif()
file(STRINGS ${prefix}/${library} debuglink REGEX "\\.debug$")
list(FIND debuglink ${library_name}.debug found)
if(found EQUAL -1)
    message(FATAL_ERROR "${library} does not name ${library_name}.debug: ${debuglink}")
endif()
run("objdump -h" ${OBJDUMP} -h ${prefix}/${library}.debug)
if(NOT out MATCHES " \\.debug_info ")
    message(FATAL_ERROR "${library}.debug holds no debug information:\n${out}")
endif()

if(TOOLCHAIN)
    # The export table and the module definition file: both exactly the header's functions.
    run("the installed DLL's tables" ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DDLL=${prefix}/${library}
        -DHEADER=${prefix}/include/ZQProxyLib.h -DDEF=${prefix}/${LIBDIR}/ZQProxyLib.def
        -P ${here}/../CheckDllTables.cmake)

    # The version resource, as windres reads it back from the DLL.
    run("windres" ${WINDRES} -i ${prefix}/${library} -O rc)
    foreach(line "FILEVERSION 1, 0, 7, 0" "PRODUCTVERSION 1, 0, 7, 0" "FILETYPE 0x2"
                 "VALUE \"FileDescription\", \"Client library for the order proxy over TLS 1.2\""
                 "VALUE \"FileVersion\", \"1.0.7\"" "VALUE \"ProductName\", \"ZQProxyLib\""
                 "VALUE \"ProductVersion\", \"1.0.7\"")
        string(FIND "${out}" "${line}" found)
        if(found EQUAL -1)
            message(FATAL_ERROR "the version resource lacks ${line}:\n${out}")
        endif()
    endforeach()

    # No path of the build machine: the source, build and dependency folders,
    # as spelt and as resolved.
    file(REAL_PATH ${DEPS_DIR} deps_real)
    file(STRINGS ${prefix}/${library} texts)
    foreach(path ${SOURCE_DIR} ${BUILD_DIR} ${DEPS_DIR} ${deps_real})
        string(FIND "${texts}" "${path}" found)
        if(NOT found EQUAL -1)
            string(SUBSTRING "${texts}" ${found} 120 context)
            message(FATAL_ERROR "${library} holds the path ${path}: ${context}")
        endif()
    endforeach()
else()
    run("readelf -d" ${READELF} -d ${prefix}/${library})
    if(NOT out MATCHES "Library soname: \\[libZQProxyLib\\.so\\.1\\]")
        message(FATAL_ERROR "the SONAME is not libZQProxyLib.so.1:\n${out}")
    endif()
    foreach(link_and_target "libZQProxyLib.so=libZQProxyLib.so.1"
                            "libZQProxyLib.so.1=libZQProxyLib.so.1.0.7")
        string(REPLACE "=" ";" link_and_target ${link_and_target})
        list(GET link_and_target 0 link)
        list(GET link_and_target 1 target)
        if(NOT IS_SYMLINK ${prefix}/${LIBDIR}/${link})
            message(FATAL_ERROR "${link} is not a symbolic link")
        endif()
        file(READ_SYMLINK ${prefix}/${LIBDIR}/${link} points_to)
        if(NOT points_to STREQUAL target)
            message(FATAL_ERROR "${link} points to ${points_to}, not ${target}")
        endif()
    endforeach()
endif()

set(expected_out "customer level 1, record switch of a null client 2\n")
function(expect_output what)
    if(NOT out STREQUAL expected_out)
        message(FATAL_ERROR "${what} printed: ${out}")
    endif()
endfunction()

# find_package, as a CMake host project does it.
if(TOOLCHAIN)
    set(compiler_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release)
    set(consumer ${WORK_DIR}/find-package/consumer.exe)
else()
    set(compiler_args -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_C_FLAGS=${C_FLAGS}
                      -DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS})
    set(consumer ${WORK_DIR}/find-package/consumer)
endif()
run("configuring the find_package host"
    ${CMAKE_COMMAND} -S ${here}/consumer -B ${WORK_DIR}/find-package -G ${GENERATOR}
    ${compiler_args} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run("building the find_package host" ${CMAKE_COMMAND} --build ${WORK_DIR}/find-package)
run("running the find_package host" ${EMULATOR} ${consumer})
expect_output("the find_package host")
if(TOOLCHAIN)
    return()
endif()

# pkg-config, as a Makefile host does it; only the scratch prefix is searched.
if(NOT PKG_CONFIG)
    message(FATAL_ERROR "pkg-config was not found")
endif()
run("pkg-config" ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/${LIBDIR}/pkgconfig
    PKG_CONFIG_PATH= ${PKG_CONFIG} --cflags --libs zqproxylib)
separate_arguments(pc_flags UNIX_COMMAND "${out}")
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
separate_arguments(linker_flags UNIX_COMMAND "${LINKER_FLAGS}")
file(MAKE_DIRECTORY ${WORK_DIR}/pkg-config)
run("building the pkg-config host"
    ${C_COMPILER} ${c_flags} ${here}/consumer.c ${pc_flags} ${linker_flags}
    -o ${WORK_DIR}/pkg-config/consumer)
run("running the pkg-config host"
    ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/${LIBDIR} ${WORK_DIR}/pkg-config/consumer)
expect_output("the pkg-config host")
