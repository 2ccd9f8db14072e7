# What `cmake --install` puts in place for a host project: the public header,
# the shared library (on Windows the DLL in bin/ and its import library in
# lib/), a CMake package giving the imported target ZQProxyLib::ZQProxyLib,
# and the pkg-config file zqproxylib.pc. The core and the tests stay in the
# build tree.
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
