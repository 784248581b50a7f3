# Sourced by the end-to-end scripts (the program's own and the package
# test): Xvfb, the wait for the program's window and its close. start_xvfb
# starts Xvfb on the first display in FIRST..LAST that nobody uses (no lock
# file and no socket), exports DISPLAY and waits until xdotool can talk to
# it. Expects WORK, XVFB_PID and fail() from the caller, whose cleanup stops
# XVFB_PID.
#   start_xvfb FIRST LAST
start_xvfb() {
  local n num=
  for n in $(seq "$1" "$2"); do
    if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then num=$n; break; fi
  done
  [ -n "$num" ] || fail "no free X display between :$1 and :$2"
  Xvfb ":$num" -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$num"
  # Up to 30 s: on a loaded machine (a CI run beside other builds) the
  # server can take several seconds to answer; a quick start ends the wait.
  for _ in $(seq 300); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
  xdotool getmouselocation >/dev/null 2>&1 || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
}

# Waits for the program's main window, the one whose title holds
# "Nome do Usuario : OPERATOR - ", up to TRIES tenths of a second (default
# 100), and sets WIN. Expects APP_PID; fails if the program ends first.
#   wait_for_window OPERATOR [TRIES]
wait_for_window() {
  local operator=$1 tries=${2:-100}
  WIN=
  for _ in $(seq "$tries"); do
    WIN=$(xdotool search --name "Nome do Usuario : $operator - " 2>/dev/null | head -n 1 || true)
    [ -n "$WIN" ] && return 0
    kill -0 "$APP_PID" 2>/dev/null || fail "the program ended before its window came up: $(cat "$WORK/app.log")"
    sleep 0.1
  done
  fail "the window did not come up: $(cat "$WORK/app.log")"
}

# Closes the main window (WIN) with its "Cancelar" button; the program
# (APP_PID) must end with exit code 0.
close_with_cancelar() {
  local rc
  xdotool mousemove --window "$WIN" 271 604 click 1
  for _ in $(seq 150); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$APP_PID" 2>/dev/null; then fail "the program still runs after Cancelar"; fi
  set +e
  wait "$APP_PID"
  rc=$?
  set -e
  APP_PID=
  [ "$rc" -eq 0 ] || fail "exit code $rc: $(cat "$WORK/app.log")"
}
