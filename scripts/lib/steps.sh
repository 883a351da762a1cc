# Sourced by the scripts that check a journey step by step: one line per step, a screenshot of
# each (scripts/lib/virtual-display.sh's snap), the step's output shown when it fails.
# Set `out` (the work folder) and `shots` (where screenshots go) before the first step.

passed=0
failed=0
window=""

# remember_window ID: the launcher's window, for the steps after this one.
remember_window() {
  window=$1
  echo "$window" >"$out/window"
}

# step NAME SHOT COMMAND...: runs COMMAND with errexit on, so that every check in it counts (in
# an `if`, bash would ignore all but the last), and takes SHOT.png of the screen afterwards
# (SHOT "-": none).
step() {
  local name=$1 shot=$2 begin=$SECONDS status=0
  shift 2
  set +e
  (
    set -ex  # the trace shows which check failed
    "$@"
  ) >"$out/step.log" 2>&1
  status=$?
  set -e
  window=$(cat "$out/window" 2>/dev/null || true)
  if [[ $status -eq 0 ]]; then
    passed=$((passed + 1))
    [[ $shot == - ]] || snap "$shots/$shot.png"
    printf 'ok    %-62s %3d s  %s\n' "$name" $((SECONDS - begin)) "${shot/#-/}"
  else
    failed=$((failed + 1))
    [[ $shot == - ]] || snap "$shots/$shot-failed.png" || true
    printf 'FAIL  %-62s %3d s  %s\n' "$name" $((SECONDS - begin)) "${shot/#-/}"
    tail -25 "$out/step.log" | sed 's/^/      /'
  fi
}
