# Sourced by the end-to-end scripts: starts Xvfb on the first display in
# FIRST..LAST that nobody uses (no lock file and no socket), exports DISPLAY
# and waits until xdotool can talk to it. Expects WORK, XVFB_PID and fail()
# from the caller, whose cleanup stops XVFB_PID.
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
