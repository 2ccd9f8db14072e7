# Cross-building for 64-bit Windows with mingw-w64 (posix thread model, so that
# std::thread and std::mutex exist); programs run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# A project that uses an installed ZQProxyLib names its prefix with
# -DCMAKE_PREFIX_PATH: those prefixes are roots too, so that their packages
# are found while the build machine's own stay hidden.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})

# Every program and DLL is self-contained: the C++ runtime, libgcc and
# winpthreads are linked in, so a program needs only system DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(ZQ_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT ZQ_WINE64)
    find_program(ZQ_WINE64 NAMES wine64 wine)
endif()
if(ZQ_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZQ_WINE64})
endif()

# The target's OpenSSL and GoogleTest, built by tools/windows-deps.sh.
set(ZQ_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps" CACHE PATH
    "Where tools/windows-deps.sh installed the target's libraries")
list(APPEND CMAKE_FIND_ROOT_PATH ${ZQ_WINDOWS_DEPS}/openssl ${ZQ_WINDOWS_DEPS}/googletest)
set(OPENSSL_USE_STATIC_LIBS TRUE)
