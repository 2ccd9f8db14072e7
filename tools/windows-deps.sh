#!/usr/bin/env bash
# Installs what the Windows build needs on a Debian machine and builds the
# target's libraries into build/windows-deps, where the `windows` preset finds
# them:
#   - the mingw-w64 cross toolchain (posix thread model, for std::thread) and Wine;
#   - OpenSSL for the target, static, the release of the Linux build's libssl-dev,
#     from the distribution's own source package;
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
# The target gets the same OpenSSL release as the Linux build: the upstream
# version of Debian's libssl-dev, the installed one or else the one apt would
# install. Its source package is fetched by exactly that version; there is no
# falling back to another release.
LINUX_SSL=$(dpkg-query -W -f='${source:Version}' libssl-dev 2>/dev/null || true)
[[ -n ${LINUX_SSL} ]] ||
    LINUX_SSL=$(apt-cache policy libssl-dev 2>/dev/null | sed -n 's/^  Candidate: //p')
if [[ -z ${LINUX_SSL} || ${LINUX_SSL} == "(none)" ]]; then
    echo "cannot tell which OpenSSL to build: libssl-dev is neither installed nor known to apt" >&2
    exit 1
fi
OPENSSL_VERSION=${LINUX_SSL#*:}
OPENSSL_VERSION=${OPENSSL_VERSION%-*}
OPENSSL_PREFIX=${DEPS}/openssl
SRC=${DEPS}/openssl-src
# The directory OpenSSL reads its configuration and default certificates from
# is compiled in: on the target it must be one that only administrators can
# write, never a path of this build machine.
# Configure, run on Linux, takes "C:/..." for a relative path and puts the
# prefix in front of it, so the three directories compiled in (configuration,
# engines, providers) are set in its Makefile instead.
# OpenSSL builds inside its own tree, so the __FILE__ texts it keeps for its
# errors are already relative ("ssl/ssl_lib.c"). A -ffile-prefix-map here
# would only add the tree's path to the compiler line that libcrypto records.
OPENSSL_CONFIG=(mingw64 --cross-compile-prefix=x86_64-w64-mingw32- no-shared no-tests
                "--prefix=${OPENSSL_PREFIX}" --libdir=lib)
OPENSSL_DIRS=("OPENSSLDIR=C:/Program Files/Common Files/SSL"
              "ENGINESDIR=C:/Program Files/OpenSSL/lib/engines-3"
              "MODULESDIR=C:/Program Files/OpenSSL/lib/ossl-modules")
OPENSSL_STAMP=${OPENSSL_PREFIX}/configured-with
OPENSSL_STAMP_TEXT="openssl ${LINUX_SSL} ${OPENSSL_CONFIG[*]} ${OPENSSL_DIRS[*]}"
if [[ ! -f ${OPENSSL_PREFIX}/lib/libssl.a || ! -f ${OPENSSL_PREFIX}/lib/libcrypto.a ||
      "$(cat "${OPENSSL_STAMP}" 2>/dev/null)" != "${OPENSSL_STAMP_TEXT}" ]]; then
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
    if ! apt-cache showsrc openssl | grep -Fqx "Version: ${LINUX_SSL}"; then
        echo "the openssl source package ${LINUX_SSL} (that of libssl-dev) is not in apt's source lists" >&2
        exit 1
    fi
    rm -rf "${SRC}" && mkdir -p "${SRC}"
    echo "=== fetching the openssl source package ${LINUX_SSL} ==="
    # apt checks every file it fetches against the signed Sources index. A
    # mirror may lack Debian's packaging files (.dsc, .debian.tar) of a
    # security update while it has the upstream tarball: then the tarball alone
    # is built, after checking it here against the same index.
    if (cd "${SRC}" && apt-get source --download-only "openssl=${LINUX_SSL}"); then
        (cd "${SRC}" && dpkg-source -x "openssl_${LINUX_SSL#*:}.dsc" tree >/dev/null)
        echo "=== building OpenSSL ${OPENSSL_VERSION} from Debian's source package ${LINUX_SSL} ==="
    else
        ORIG=openssl_${OPENSSL_VERSION}.orig.tar.gz
        want=$(apt-cache showsrc openssl | awk -v v="${LINUX_SSL}" -v f="${ORIG}" '
            /^Package:/ { mine = 0 }
            /^Version:/ { mine = ($2 == v) }
            /^[A-Za-z0-9-]+:/ { sums = /^Checksums-Sha256:/ }
            mine && sums && $3 == f { print $1 }')
        if [[ ! -f ${SRC}/${ORIG} || -z ${want} ]] ||
           ! echo "${want}  ${SRC}/${ORIG}" | sha256sum --check --status; then
            echo "cannot get OpenSSL ${OPENSSL_VERSION}: neither Debian's source package" \
                 "${LINUX_SSL} nor its verified ${ORIG} could be fetched" >&2
            exit 1
        fi
        mkdir "${SRC}/tree"
        tar -xzf "${SRC}/${ORIG}" -C "${SRC}/tree" --strip-components=1
        echo "=== Debian's packaging files of ${LINUX_SSL} are missing on the mirror:" \
             "building upstream OpenSSL ${OPENSSL_VERSION} from ${ORIG} (SHA-256 checked" \
             "against the signed Sources index), without Debian's patches ==="
    fi
    (cd "${SRC}/tree" &&
        ./Configure "${OPENSSL_CONFIG[@]}" > "${SRC}/configure.log" &&
        for dir in "${OPENSSL_DIRS[@]}"; do
            name=${dir%%=*}
            grep -q "^${name}=" Makefile || { echo "no ${name} in OpenSSL's Makefile" >&2; exit 1; }
            sed -i "s|^${name}=.*|${dir}|" Makefile
        done &&
        make -j"${JOBS}" build_libs > "${SRC}/build.log" &&
        make install_dev > "${SRC}/install.log")
    echo "${OPENSSL_STAMP_TEXT}" > "${OPENSSL_STAMP}"
    rm -rf "${SRC}"
fi
# What was built, read from the installed headers.
built=$(sed -n 's/^# *define OPENSSL_VERSION_STR "\(.*\)"$/\1/p' \
        "${OPENSSL_PREFIX}/include/openssl/opensslv.h")
if [[ ${built} != "${OPENSSL_VERSION}" ]]; then
    echo "the target's OpenSSL is ${built:-unknown}, not the ${OPENSSL_VERSION} asked for" >&2
    exit 1
fi
echo "=== the target's OpenSSL: ${built} (Linux's libssl-dev: ${LINUX_SSL}) ==="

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
