# shellcheck shell=bash
# Starts and ends the real Prometheus programs for the tests, on loopback only. Sourced; the caller
# sets "work" (a temporary folder) and calls stop_servers when it ends.
servers=()
: "${work:?}"

stop_servers() {
    local pid
    for pid in "${servers[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}

# Skips the test (status 77, for CTest) when a program is missing.
need() {
    local program
    for program in "$@"; do
        command -v "$program" >/dev/null ||
            { echo "skipped: $program is missing (scripts/deps.sh test installs it)"; exit 77; }
    done
}

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# start NAME URL_PATH PROGRAM ARGUMENT... with @PORT@ in the arguments standing for a free port.
# Sets "port" and appends the server's pid to "servers". Another program may take the port
# between the look-up and the start, so a server that ends at once is started again elsewhere.
start() {
    local name=$1 path=$2 i pid
    shift 2
    for _ in 1 2 3; do
        port=$(free_port)
        "${@//@PORT@/$port}" >"$work/$name.log" 2>&1 &
        pid=$!
        servers+=("$pid")
        for ((i = 0; i < 300; i++)); do
            curl -fsS -o /dev/null "http://127.0.0.1:$port$path" 2>/dev/null && return 0
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    echo "$name did not start:"
    cat "$work/$name.log"
    exit 1
}

# A node_exporter that serves only its textfile collector, on the folder given.
start_node_exporter() {
    start "$1" /metrics prometheus-node-exporter --web.listen-address=127.0.0.1:@PORT@ \
        --collector.disable-defaults --collector.textfile \
        --collector.textfile.directory="$2"
}
