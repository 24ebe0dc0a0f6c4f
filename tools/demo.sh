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

if [ -x "$BIN/quelvo-printer-sim" ]; then
  PRINTER_PORT=$(free_port)
  "$BIN/quelvo-printer-sim" --port "$PRINTER_PORT" --out "$DEMO/printer" >"$DEMO/printer.log" 2>&1 &
  pids+=($!)
  echo "printer simulator: network printer 127.0.0.1 port $PRINTER_PORT (jobs as .txt/.png in $DEMO/printer)"
fi

if [ -x "$BIN/quelvo-demo-server" ]; then
  PORT=$(free_port)
  "$BIN/quelvo-demo-server" --port "$PORT" --data "$DEMO/server" --seed both >"$DEMO/server.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do
    grep -q "listening on" "$DEMO/server.log" 2>/dev/null && break
    sleep 0.1
  done
  # "localhost": the one plain-HTTP host the panel window accepts.
  URL="http://localhost:$PORT"
  echo "demo server: $URL (log: $DEMO/server.log)"
  # Points the till at the demo server (and at the printer simulator) by writing
  # its configuration record into the till's own store before it starts.
  SEED_ARGS=(--backend "$URL")
  [ -n "${PRINTER_PORT:-}" ] && SEED_ARGS+=(--printer "127.0.0.1:$PRINTER_PORT")
  "$BIN/quelvo-demo-seed" "${SEED_ARGS[@]}"
  echo "demo logins:"
  "$BIN/quelvo-demo-server" --print-seed --seed both >"$DEMO/seed.json" || true
  python3 - "$DEMO/seed.json" <<'PY' 2>/dev/null || cat "$DEMO/seed.json"
import json, sys
seed = json.load(open(sys.argv[1]))
for a in seed["accounts"]:
    print(f"  {a['email']:32} password {a['password']:18} {a['name']:16} stores {', '.join(a['stores'])}")
print("employee PINs:")
for e in seed["employees"]:
    role = "manager" if e["manager"] else "cashier"
    print(f"  {e['name']:20} PIN {e['pin']}  {role:8} {e['store_id']}")
print(f"(everything else the server holds: {sys.argv[1]})")
PY
else
  echo "demo server not built yet: the till starts without one"
fi

# A download location on loopback offering a newer version, so that the till
# shows its update banner; QUELVO_DEMO_UPDATE picks how it serves the
# installer (normal, other-key, unsigned, lying-length, drop-halfway,
# no-length, stall). The till trusts only this server's key, made at start.
if [ -x "$BIN/quelvo-update-server" ]; then
  UPDATE_PORT=$(free_port)
  UPDATE_ARGS=(--port "$UPDATE_PORT" --version 99.0.0 --mode "${QUELVO_DEMO_UPDATE:-normal}"
               --key-out "$DEMO/update-key.pem")
  PACKAGE=$(ls "$ROOT"/build/quelvo-zereraz_*_amd64.deb 2>/dev/null | head -n 1 || true)
  [ -n "$PACKAGE" ] && UPDATE_ARGS+=(--installer "$PACKAGE")
  rm -f "$DEMO/update-key.pem"
  "$BIN/quelvo-update-server" "${UPDATE_ARGS[@]}" >"$DEMO/update.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do
    grep -q "listening on" "$DEMO/update.log" 2>/dev/null && break
    sleep 0.1
  done
  export QUELVO_UPDATE_URL="http://127.0.0.1:$UPDATE_PORT/descargas"
  export QUELVO_UPDATE_KEY="$DEMO/update-key.pem"
  echo "update server: $QUELVO_UPDATE_URL offers 99.0.0 (mode ${QUELVO_DEMO_UPDATE:-normal})"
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
