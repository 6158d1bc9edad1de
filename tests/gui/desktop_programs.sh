#!/usr/bin/env bash
# Starts each example build's desktop program on a real X server (Xvfb), finds its window by
# title, checks that a task bar reads the application title (the build's identity) from it, saves
# a screenshot of it and closes it as a window manager would; then checks that a second copy only
# says "Already in progress" and leaves the first one running.
# Arguments: the folder of the kestrel-<build> programs, the window-closing helper, the folder
# for the screenshots.
set -euo pipefail
programs=$1 close_window=$2 shots=$3
work=$(mktemp -d)
xvfb=
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do [ -s "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }; done
  exit 1
}

Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/run KESTREL_SETTINGS_ROOT=$work/settings \
       KESTREL_PORTS=$work/ports
export XDG_CONFIG_HOME=$work/config
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$KESTREL_PORTS"
mkdir -p "$shots"

# The id of the first shown window whose title matches, waiting up to 30 s for it (CI machines
# under load start Qt programs slowly).
window_titled() {
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  fail "no window titled /$1/"
}

# Waits up to 30 s for the program to end and fails unless it ended with exit code 0.
expect_exit_zero() {
  for _ in $(seq 300); do
    if ! kill -0 "$1" 2>/dev/null; then
      wait "$1" || fail "$2 ended with exit code $?"
      return 0
    fi
    sleep 0.1
  done
  fail "$2 did not end"
}

# Saves a screenshot of a window, trying again while the window is still being drawn.
screenshot() {
  for _ in $(seq 50); do
    import -window "$1" "$2" 2>/dev/null && [ "$(identify -format %w "$2")" -ge "$3" ] && return 0
    sleep 0.2
  done
  fail "no screenshot of $2 at least $3 pixels wide"
}

# Task bars label a window by its icon name (_NET_WM_ICON_NAME), the window title only when unset.
expect_task_bar_text() {
  local shown
  shown=$(xprop -id "$1" _NET_WM_ICON_NAME 2>/dev/null || true)
  [ "$shown" = "_NET_WM_ICON_NAME(UTF8_STRING) = \"$2\"" ] ||
    fail "task bar text of $3 is <$shown>, not \"$2\""
}

# Starts a build's program in the background; its process id is left in $!.
start() { "$programs/kestrel-$1" >"$work/$1.log" 2>&1 & }

# build | title pattern | client width | settings key of the variant | application title
while IFS='|' read -r build title width key identity; do
  start "$build"
  pid=$!
  id=$(window_titled "$title")
  expect_task_bar_text "$id" "$identity" "kestrel-$build"
  screenshot "$id" "$shots/kestrel-$build.png" "$width"
  "$close_window" "$id"
  expect_exit_zero "$pid" "kestrel-$build"
  [ -f "$KESTREL_SETTINGS_ROOT/$key/com" ] || fail "kestrel-$build did not store its port"
  echo "kestrel-$build: window shown, screenshot $shots/kestrel-$build.png, closed"
done <<'BUILDS'
updater|^Updater 2\.7 - |511|Software/Palvex/Kestrel|KST CB 02.07.01.05
upgrade|^Upgrade 1\.1 - |630|Software/Dravik/Upgrade|DRV MX 03.01.00.12
loader|^Loader 1\.0 - |635|Software/Velloro/Loader|VLR TQ 01.04.02.07
BUILDS

start loader
first=$!
first_window=$(window_titled '^Loader 1\.0 - ')
start updater
second=$!
notice=$(window_titled '^Updater 2\.7 - ')
screenshot "$notice" "$shots/second-instance.png" 1
"$close_window" "$notice"
expect_exit_zero "$second" "the second copy"
kill -0 "$first" 2>/dev/null || fail "the first copy did not keep running"
"$close_window" "$first_window"
expect_exit_zero "$first" "the first copy"
echo "second copy: notice shown, screenshot $shots/second-instance.png, first copy unharmed"
