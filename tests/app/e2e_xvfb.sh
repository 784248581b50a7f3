# Sourced by the end-to-end scripts (the program's own and the package
# test): Xvfb, the wait for the program's window and its close. start_xvfb
# starts Xvfb on a display nobody uses, exports DISPLAY and waits until
# xdotool can talk to it. Expects WORK, XVFB_PID and fail() from the caller,
# whose cleanup stops XVFB_PID.
#   start_xvfb
# The server picks the display itself (-displayfd) and takes it atomically:
# two scripts that looked for a free display at the same moment used to
# start two servers on the same one, and one of them talked to the other's.
start_xvfb() {
  local num=
  : >"$WORK/xvfb.display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/xvfb.display" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  # Up to 30 s: on a loaded machine (a CI run beside other builds) the
  # server can take several seconds to start; a quick start ends the wait.
  for _ in $(seq 300); do
    num=$(tr -dc 0-9 <"$WORK/xvfb.display")
    [ -n "$num" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$num" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
  export DISPLAY=":$num"
  for _ in $(seq 300); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
  xdotool getmouselocation >/dev/null 2>&1 || fail "Xvfb did not answer: $(cat "$WORK/xvfb.log")"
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
