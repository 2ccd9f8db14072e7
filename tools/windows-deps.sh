#!/usr/bin/env bash
# Installs what the Windows build needs on a Debian machine and builds the
# target's libraries into build/windows-deps, where the `windows` preset finds
# them:
#   - the mingw-w64 cross toolchain (posix thread model, for std::thread) and Wine;
#   - OpenSSL for the target, static, from the distribution's own source package;
#   - GoogleTest for the target, from the distribution's googletest sources.
# Work already done is skipped, so running it again is cheap.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
DEPS=${ROOT}/build/windows-deps
JOBS=${JOBS:-8}
mkdir -p "${DEPS}"

need_install=()
for pkg in g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 googletest dpkg-dev \
           perl make cmake ninja-build; do
    dpkg-query -W -f='${Status}' "${pkg}" 2>/dev/null | grep -q 'install ok installed' ||
        need_install+=("${pkg}")
done
if ((${#need_install[@]})); then
    echo "=== installing ${need_install[*]} ==="
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${need_install[@]}"
fi

# ---- OpenSSL from the distribution's source package ---------------------------
OPENSSL_PREFIX=${DEPS}/openssl
# The directory OpenSSL reads its configuration and default certificates from
# is compiled in: on the target it must be one that only administrators can
# write, never a path of this build machine.
# Configure, run on Linux, takes "C:/..." for a relative path and puts the
# prefix in front of it, so the three directories compiled in (configuration,
# engines, providers) are set in its Makefile instead.
OPENSSL_CONFIG=(mingw64 --cross-compile-prefix=x86_64-w64-mingw32- no-shared no-tests
                "--prefix=${OPENSSL_PREFIX}" --libdir=lib)
OPENSSL_DIRS=("OPENSSLDIR=C:/Program Files/Common Files/SSL"
              "ENGINESDIR=C:/Program Files/OpenSSL/lib/engines-3"
              "MODULESDIR=C:/Program Files/OpenSSL/lib/ossl-modules")
OPENSSL_STAMP=${OPENSSL_PREFIX}/configured-with
if [[ ! -f ${OPENSSL_PREFIX}/lib/libssl.a || ! -f ${OPENSSL_PREFIX}/lib/libcrypto.a ||
      "$(cat "${OPENSSL_STAMP}" 2>/dev/null)" != "${OPENSSL_CONFIG[*]} ${OPENSSL_DIRS[*]}" ]]; then
    # A deb-src entry of its own, derived from the machine's deb entries, so that
    # the normal lists stay as they are.
    SRC_LIST=/etc/apt/sources.list.d/zq-deb-src.sources
    if [[ ! -f ${SRC_LIST} ]]; then
        echo "=== adding ${SRC_LIST} ==="
        for f in /etc/apt/sources.list.d/*.sources; do
            [[ ${f} == "${SRC_LIST}" ]] && continue
            sed 's/^Types: deb$/Types: deb-src/' "${f}"
            echo
        done > "${DEPS}/deb-src.sources"
        if [[ -f /etc/apt/sources.list ]]; then
            sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > /etc/apt/sources.list.d/zq-deb-src.list
        fi
        mv "${DEPS}/deb-src.sources" "${SRC_LIST}"
        apt-get update
    fi
    # The list may be there from an earlier run that stopped before its update.
    [[ -n $(apt-cache showsrc openssl 2>/dev/null) ]] || apt-get update
    SRC=${DEPS}/openssl-src
    rm -rf "${SRC}" && mkdir -p "${SRC}"
    echo "=== fetching the openssl source package ==="
    # Newest version first; a mirror may lack the newest one's files.
    fetched=
    for version in $(apt-cache showsrc openssl | sed -n 's/^Version: //p' | sort -rV); do
        if (cd "${SRC}" && apt-get source --download-only "openssl=${version}"); then
            fetched=${version}
            break
        fi
    done
    [[ -n ${fetched} ]] || { echo "no openssl source package could be fetched" >&2; exit 1; }
    (cd "${SRC}" && dpkg-source -x "openssl_${fetched}.dsc" tree >/dev/null)
    echo "=== building OpenSSL for mingw64 ==="
    (cd "${SRC}/tree" &&
        ./Configure "${OPENSSL_CONFIG[@]}" > "${SRC}/configure.log" &&
        for dir in "${OPENSSL_DIRS[@]}"; do
            name=${dir%%=*}
            grep -q "^${name}=" Makefile || { echo "no ${name} in OpenSSL's Makefile" >&2; exit 1; }
            sed -i "s|^${name}=.*|${dir}|" Makefile
        done &&
        make -j"${JOBS}" build_libs > "${SRC}/build.log" &&
        make install_dev > "${SRC}/install.log")
    echo "${OPENSSL_CONFIG[*]} ${OPENSSL_DIRS[*]}" > "${OPENSSL_STAMP}"
    rm -rf "${SRC}"
fi

# ---- GoogleTest for the target -------------------------------------------------
GTEST_PREFIX=${DEPS}/googletest
if [[ ! -f ${GTEST_PREFIX}/lib/libgtest.a ]]; then
    echo "=== building GoogleTest for mingw64 ==="
    rm -rf "${DEPS}/googletest-build"
    cmake -S /usr/src/googletest -B "${DEPS}/googletest-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="${ROOT}/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="${GTEST_PREFIX}" \
        -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON > /dev/null
    cmake --build "${DEPS}/googletest-build" -j"${JOBS}" > /dev/null
    cmake --install "${DEPS}/googletest-build" > /dev/null
    rm -rf "${DEPS}/googletest-build"
fi

echo "=== Windows dependencies ready in ${DEPS} ==="
