# Sourced by the scripts that drive a window: a private X display (Xvfb), screenshots of it, and
# waits for windows. Needs xvfb, x11-utils, xdotool and imagemagick (the scripts install them).

# start_display LOG: starts Xvfb on the first free display number and exports DISPLAY.
start_display() {
  local log=$1 number=90
  while [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]]; do number=$((number + 1)); done
  Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >"$log" 2>&1 &
  display_pid=$!
  export DISPLAY=":$number"
  for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && return 0
    kill -0 "$display_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "Xvfb did not start on $DISPLAY:" >&2
  cat "$log" >&2
  return 1
}

stop_display() {
  [[ -n ${display_pid:-} ]] && kill "$display_pid" 2>/dev/null || true
}

# snap FILE: the whole screen as a PNG.
snap() {
  import -window root "$1"
}

# wait_window NAME SECONDS: prints the id of the first visible window whose title contains NAME.
wait_window() {
  local name=$1 seconds=$2 id
  for _ in $(seq $((seconds * 5))); do
    id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -1 || true)
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
