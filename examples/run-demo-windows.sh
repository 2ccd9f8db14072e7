#!/usr/bin/env bash
# Runs the Windows example host under Wine against a local test proxy, which
# may be the Linux one or the Windows one (then under Wine as well).
set -euo pipefail

usage() {
    cat <<'EOF'
Usage: examples/run-demo-windows.sh <wine64> <zq_test_proxy[.exe]> <zq_example_host.exe>
           [--records] [-- proxy option...]
Runs the Windows example host under Wine against the test proxy and prints what
both did. The options are those of examples/run-demo.sh (--help there).
Wine's debug messages stay off (WINEDEBUG=-all) unless WINEDEBUG is set.
EOF
}

case "${1-}" in
    --help | -h) usage; exit 0 ;;
esac
[ $# -ge 3 ] || { usage >&2; exit 2; }
wine="$1"
proxy_program="$2"
host_program="$3"
shift 3
host_options=()
proxy_options=()
while [ $# -gt 0 ]; do
    case "$1" in
        --help | -h) usage; exit 0 ;;
        --records) host_options+=(--records); shift ;;
        --) shift; proxy_options=("$@"); break ;;
        *) echo "run-demo-windows.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done
# Wine's own warnings would bury the demo's lines.
export WINEDEBUG="${WINEDEBUG--all}"
out="$(mktemp)"
trap 'kill "${proxy}" 2>/dev/null || true; rm -f "${out}"' EXIT

if [[ ${proxy_program} == *.exe ]]; then
    "${wine}" "${proxy_program}" --clients 1 --seconds 60 ${proxy_options[@]+"${proxy_options[@]}"} >"${out}" &
else
    "${proxy_program}" --clients 1 --seconds 60 ${proxy_options[@]+"${proxy_options[@]}"} >"${out}" &
fi
proxy=$!
# Until the proxy names its port and CA (Wine may take seconds to start it); a
# proxy that ends first (an option it refuses) ends the demo with its status.
for _ in $(seq 300); do
    grep -q '^CAFILE=' "${out}" && break
    if ! kill -0 "${proxy}" 2>/dev/null; then
        status=0
        wait "${proxy}" || status=$?
        tr -d '\r' <"${out}"
        [ "${status}" -eq 0 ] || echo "run-demo-windows.sh: the test proxy ended with status ${status}" >&2
        exit "${status}"
    fi
    sleep 0.1
done
port="$(sed -n 's/^PORT=//p' "${out}" | tr -d '\r')"
ca="$(sed -n 's/^CAFILE=//p' "${out}" | tr -d '\r')"
[ -n "${port}" ] && [ -n "${ca}" ] || { echo "the test proxy did not start" >&2; cat "${out}" >&2; exit 1; }
# A Linux proxy names its CA by a Linux path: Wine's drive Z: is the root.
[[ ${ca} == /* ]] && ca="Z:${ca}"

echo "--- the example host printed:"
# The host exits 0 only when the proxy's login answer reached its callback.
status=0
SSL_CERT_FILE="${ca}" "${wine}" "${host_program}" ${host_options[@]+"${host_options[@]}"} \
    --server 127.0.0.1 --port "${port}" --user demo \
    --text 1=DEMO000001 --text 2=Y --text 3=demo-password --text 5=01 --text 6=1 \
    --text 7=demo-app --text 8=1.0 --text 9=demo-signature --text 10=demo-certificate \
    --text 12=TW | tr -d '\r' || status=$?
wait "${proxy}" || true
echo "--- the test proxy printed:"
tr -d '\r' <"${out}"
exit "${status}"
