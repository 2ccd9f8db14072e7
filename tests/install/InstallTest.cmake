# Installs the build tree into a scratch prefix, checks what landed there, and
# builds and runs a small C host against it twice: once with find_package,
# once with the flags pkg-config gives.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DLIBDIR=... -DGENERATOR=...
#         -DC_COMPILER=... -DC_FLAGS=... -DLINKER_FLAGS=... -DPKG_CONFIG=...
#         -P InstallTest.cmake
set(here ${CMAKE_CURRENT_LIST_DIR})
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${what} failed (${rc}):\n${out}${err}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# Exactly these files: no core library, no test program, no test support.
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
list(TRANSFORM installed REPLACE "ZQProxyLibTargets-[a-z]+\\.cmake$" "ZQProxyLibTargets-CONFIG.cmake")
list(SORT installed)
set(expected
    include/ZQProxyLib.h
    ${LIBDIR}/cmake/ZQProxyLib/ZQProxyLibConfig.cmake
    ${LIBDIR}/cmake/ZQProxyLib/ZQProxyLibConfigVersion.cmake
    ${LIBDIR}/cmake/ZQProxyLib/ZQProxyLibTargets-CONFIG.cmake
    ${LIBDIR}/cmake/ZQProxyLib/ZQProxyLibTargets.cmake
    ${LIBDIR}/libZQProxyLib.so
    ${LIBDIR}/pkgconfig/zqproxylib.pc)
list(SORT expected)
if(NOT installed STREQUAL expected)
    string(REPLACE ";" "\n  " installed "${installed}")
    string(REPLACE ";" "\n  " expected "${expected}")
    message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()

function(expect_level1 what)
    if(NOT out STREQUAL "customer level 1\n")
        message(FATAL_ERROR "${what} printed: ${out}")
    endif()
endfunction()

# find_package, as a CMake host project does it.
run("configuring the find_package host"
    ${CMAKE_COMMAND} -S ${here}/consumer -B ${WORK_DIR}/find-package -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_C_FLAGS=${C_FLAGS}
    -DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run("building the find_package host" ${CMAKE_COMMAND} --build ${WORK_DIR}/find-package)
run("running the find_package host" ${WORK_DIR}/find-package/consumer)
expect_level1("the find_package host")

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
expect_level1("the pkg-config host")
