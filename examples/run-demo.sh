#!/usr/bin/env bash
# Runs the example host against the local test proxy: TLS connect, heartbeat,
# password login, one order of each family and its reply, close. The host's
# output comes first (each call and its result, each callback and reply), then
# what the proxy saw and answered.
set -euo pipefail

usage() {
    cat <<'EOF'
Usage: examples/run-demo.sh [--records] [build dir] [-- proxy option...]
Runs the example host against the local test proxy and prints what both did.
  --records        the host turns the record switch on: trace records too
  build dir        where the default preset built (default build/default)
  -- option...     passed to the test proxy (zq_test_proxy --help lists them),
                   for example -- --login-result 508; an option the proxy
                   refuses ends the demo at once with the proxy's message
  --help           print this and end
EOF
}

build="build/default"
host_options=()
proxy_options=()
while [ $# -gt 0 ]; do
    case "$1" in
        --help | -h) usage; exit 0 ;;
        --records) host_options+=(--records); shift ;;
        --) shift; proxy_options=("$@"); break ;;
        -*) echo "run-demo.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
        *) build="$1"; shift ;;
    esac
done
out="$(mktemp)"
trap 'kill "${proxy}" 2>/dev/null || true; rm -f "${out}"' EXIT

"${build}/tests/zq_test_proxy" --clients 1 --seconds 60 ${proxy_options[@]+"${proxy_options[@]}"} >"${out}" &
proxy=$!
# Until the proxy names its port and CA; a proxy that ends first (an option it
# refuses, a build folder without it) ends the demo with its status.
for _ in $(seq 100); do
    grep -q '^CAFILE=' "${out}" && break
    if ! kill -0 "${proxy}" 2>/dev/null; then
        status=0
        wait "${proxy}" || status=$?
        cat "${out}"
        [ "${status}" -eq 0 ] || echo "run-demo.sh: the test proxy ended with status ${status}" >&2
        exit "${status}"
    fi
    sleep 0.1
done
port="$(sed -n 's/^PORT=//p' "${out}")"
ca="$(sed -n 's/^CAFILE=//p' "${out}")"
[ -n "${port}" ] && [ -n "${ca}" ] || { echo "the test proxy did not start" >&2; cat "${out}" >&2; exit 1; }

echo "--- the example host printed:"
status=0
SSL_CERT_FILE="${ca}" "${build}/examples/zq_example_host" ${host_options[@]+"${host_options[@]}"} \
    --server 127.0.0.1 --port "${port}" --user demo \
    --text 1=DEMO000001 --text 2=Y --text 3=demo-password --text 5=01 --text 6=1 \
    --text 7=demo-app --text 8=1.0 --text 9=demo-signature --text 10=demo-certificate \
    --text 12=TW || status=$?
wait "${proxy}" || true
echo "--- the test proxy printed:"
cat "${out}"
exit "${status}"
