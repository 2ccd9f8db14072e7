# What `cmake --install` puts in place for a host project: the public header,
# the shared library and its debug information (on Windows the DLL in bin/,
# its import library and module definition file in lib/), a CMake package
# giving the imported target ZQProxyLib::ZQProxyLib, and the pkg-config file
# zqproxylib.pc. The core and the tests stay in the build tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZQ_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZQProxyLib)

target_include_directories(ZQProxyLib INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS ZQProxyLib EXPORT ZQProxyLibTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/ZQProxyLib.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# objcopy below does not keep the mode, so it is set again: a Linux shared
# library is not executable, as Debian has it; the DLL keeps the executable
# mode CMake installs it with.
set(ZQ_DATA_MODE OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
if(WIN32)
    install(FILES ${ZQ_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR})
    set(ZQ_INSTALL_RUNTIME_DIR ${CMAKE_INSTALL_BINDIR})
    set(ZQ_LIBRARY_MODE ${ZQ_DATA_MODE} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
else()
    set(ZQ_INSTALL_RUNTIME_DIR ${CMAKE_INSTALL_LIBDIR})
    set(ZQ_LIBRARY_MODE ${ZQ_DATA_MODE})
endif()
# The installed library carries no debug information: it is split off into
# <library>.debug beside it, which the stripped library names in its
# .gnu_debuglink section, so that a debugger still finds it. The build tree
# keeps its library as built.
install(CODE "
    set(strLibrary \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZQ_INSTALL_RUNTIME_DIR}/$<TARGET_FILE_NAME:ZQProxyLib>\")
    message(STATUS \"Splitting off: \${strLibrary}.debug\")
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug \${strLibrary} \${strLibrary}.debug
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-all --add-gnu-debuglink=\${strLibrary}.debug
                            \${strLibrary} COMMAND_ERROR_IS_FATAL ANY)
    file(CHMOD \${strLibrary}.debug PERMISSIONS ${ZQ_DATA_MODE})
    file(CHMOD \${strLibrary} PERMISSIONS ${ZQ_LIBRARY_MODE})
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \${strLibrary}.debug)
")

install(EXPORT ZQProxyLibTargets NAMESPACE ZQProxyLib:: DESTINATION ${ZQ_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ZQProxyLibConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/ZQProxyLibConfig.cmake
                              INSTALL_DESTINATION ${ZQ_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZQProxyLibConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZQProxyLibConfig.cmake
              ${PROJECT_BINARY_DIR}/ZQProxyLibConfigVersion.cmake
        DESTINATION ${ZQ_INSTALL_CMAKEDIR})

# The prefix is found from the file's own place, so the file stays right
# wherever the tree is installed (cmake --install --prefix included).
file(RELATIVE_PATH ZQ_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" ZQ_PC_TO_PREFIX "${ZQ_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/zqproxylib.pc.in ${PROJECT_BINARY_DIR}/zqproxylib.pc
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zqproxylib.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
