#!/usr/bin/env bash
# ./run demo: the demo server on a free loopback port, and the till pointed at it
# with a data folder of its own (never the user's real till data).
set -euo pipefail
BUILD=$1
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN="$BUILD/bin"
DEMO="$ROOT/build/demo"
mkdir -p "$DEMO/home" "$DEMO/server"

pids=()
cleanup() {
  for p in "${pids[@]:-}"; do
    [ -n "$p" ] && kill "$p" 2>/dev/null || true
  done
  wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()' 2>/dev/null \
    || echo $((20000 + RANDOM % 20000))
}

export XDG_CONFIG_HOME="$DEMO/home"

if [ -x "$BIN/quelvo-demo-server" ]; then
  PORT=$(free_port)
  "$BIN/quelvo-demo-server" --port "$PORT" --data "$DEMO/server" --seed both >"$DEMO/server.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do
    grep -q "listening on" "$DEMO/server.log" 2>/dev/null && break
    sleep 0.1
  done
  URL="http://127.0.0.1:$PORT"
  echo "demo server: $URL (log: $DEMO/server.log)"
  if [ -x "$BIN/quelvo-demo-seed" ]; then
    # Points the till at the demo server by writing its first configuration record.
    "$BIN/quelvo-demo-seed" --backend "$URL"
  fi
  echo "demo logins:"
  "$BIN/quelvo-demo-server" --print-seed --seed both || true
else
  echo "demo server not built yet: the till starts without one"
fi

if [ -x "$BIN/quelvo-printer-sim" ]; then
  PRINTER_PORT=$(free_port)
  "$BIN/quelvo-printer-sim" --port "$PRINTER_PORT" --out "$DEMO/printer" >"$DEMO/printer.log" 2>&1 &
  pids+=($!)
  echo "printer simulator: network printer 127.0.0.1 port $PRINTER_PORT (jobs as .txt/.png in $DEMO/printer)"
fi

if [ -z "${DISPLAY:-}" ]; then
  SHOT="$DEMO/screenshot.png"
  echo "no display: running under Xvfb"
  Xvfb :97 -screen 0 1366x800x24 >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=:97
  sleep 1
  "$BIN/quelvo-zereraz" &
  pids+=($!)
  sleep 4
  import -window root "$SHOT" && echo "screenshot saved to $SHOT"
  echo "the till runs under Xvfb on $DISPLAY; Ctrl-C stops everything"
  wait
else
  "$BIN/quelvo-zereraz" &
  pids+=($!)
  wait "${pids[-1]}"
fi
