# Sourced by the end-to-end scripts: starts Xvfb on a display nobody uses,
# exports DISPLAY and waits until xdotool can talk to it. Expects WORK,
# XVFB_PID and fail() from the caller, whose cleanup stops XVFB_PID.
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
