# Sourced by the scripts that run Windows programs against the stand-in (set `root` and
# `build` first; needs scripts/lib/wine.sh): the stand-in built and run natively on the
# loopback, and the helpers the checks share to wait for things and to handle the launcher.

# start_stand_in FOLDER: starts the stand-in with its data in FOLDER and exports the settings it
# prints, its CA as the Windows programs see it (drive Z:). stop_stand_in ends it.
start_stand_in() {
  local folder=$1 settings=$1/stand-in.env name value
  "$root/scripts/build" --target quillmar-devserver >/dev/null
  mkdir -p "$folder"
  rm -f "$settings"
  "$build/devserver/quillmar-devserver" --data "$folder/data" --host-name localhost >"$settings" 2>"$folder/stand-in.log" &
  stand_in=$!
  for _ in $(seq 600); do
    grep -q '^QUILLMAR_CA_BUNDLE=' "$settings" 2>/dev/null && break
    kill -0 "$stand_in" 2>/dev/null || { cat "$folder/stand-in.log" >&2; return 1; }
    sleep 0.1
  done
  while IFS='=' read -r name value; do
    [[ $name == QUILLMAR_* ]] || continue
    [[ $name == QUILLMAR_CA_BUNDLE ]] && value=$(windows_path "$value")
    export "$name=$value"
  done <"$settings"
}

stop_stand_in() {
  [[ -n ${stand_in:-} ]] && kill "$stand_in" 2>/dev/null || true
}

# wait_for SECONDS COMMAND...: until COMMAND succeeds; its last try's output shows when it never does.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 5))); do
    "$@" 2>/dev/null && return 0
    sleep 0.2
  done
  "$@"
}

# As Windows closes a program: WM_CLOSE to its windows, so it ends the way a player's click ends
# it. Destroying the X window instead leaves the program running without one.
close_launcher() {
  "$wine" taskkill /IM quillmar-launcher.exe >/dev/null 2>&1
}

# The Windows process id (decimal) of the first running program called NAME.
windows_pid() {
  local hex
  hex=$("$wine" winedbg --command "info process" 2>/dev/null | tr -d '\r' |
    awk -v name="'$1'" '$NF == name { print $1; exit }' | tr -d '=')
  [[ -n $hex ]] && echo $((16#$hex))
}
launcher_running() { [[ -n $(windows_pid quillmar-launcher.exe) ]]; }
no_launcher_window() { ! xdotool search --onlyvisible --name "Quillmar Launcher" >/dev/null; }

# The sign-in gate of a launcher window at the screen's top left (no window manager): Steve's
# name and password, then the token sealed with DPAPI in STATE.
sign_in_as_steve() {
  local state=$1
  xdotool mousemove 610 370 click 1
  sleep 0.5
  xdotool type --delay 40 "Steve"
  xdotool key Tab
  xdotool type --delay 40 "creeper123"
  xdotool key Return
  wait_for 60 grep -q '"auth_token_enc": "dpapi:' "$state"
}
