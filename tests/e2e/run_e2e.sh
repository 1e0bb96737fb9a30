#!/usr/bin/env bash
# Runs the end-to-end test on a display server and a session bus of its own,
# its folders and screenshots under the given artefacts folder:
#   run_e2e.sh TEST-BINARY ARTEFACTS [x11|wayland]
# x11 is an X server (xvfb-run) with a window manager (openbox); wayland a
# headless sway (tests/wayland/headless_sway.sh).
# Whatever fake agent is still running afterwards, as when the test failed
# half way, is ended here and fails the run.
set -u
test_binary=$1
artefacts=$2
display=${3:-x11}
rm -rf "$artefacts"
mkdir -p "$artefacts"
export ORVANE_E2E_ARTEFACTS="$artefacts"
export ORVANE_E2E_ROOT="$artefacts/root"

case "$display" in
  x11)
    export QT_QPA_PLATFORM=xcb
    # The window manager first, as on a desktop: focus follows clicks, and
    # a window is managed (framed, activated) when it shows.
    with_window_manager='
      openbox --sm-disable >"$ORVANE_E2E_ARTEFACTS/openbox.log" 2>&1 &
      wm=$!
      for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
      done
      "$@"
      status=$?
      kill "$wm" 2>/dev/null
      wait "$wm" 2>/dev/null
      exit "$status"'
    xvfb-run -a -s "-screen 0 1600x1000x24" bash -c "$with_window_manager" _ dbus-run-session -- "$test_binary"
    status=$?
    ;;
  wayland)
    # shellcheck source=../wayland/headless_sway.sh
    . "$(dirname "$0")/../wayland/headless_sway.sh"
    start_headless_sway "$artefacts/sway.log" || exit 1
    export QT_QPA_PLATFORM=wayland
    dbus-run-session -- "$test_binary"
    status=$?
    stop_headless_sway
    ;;
  *)
    echo "run_e2e: unknown display '$display'" >&2
    exit 2
    ;;
esac

left=0
for f in "$ORVANE_E2E_ROOT"/home/.e2e/pids/*; do
  [ -e "$f" ] || continue
  pid=$(<"$f")
  # Only a process that still runs one of this run's fakes.
  if [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' < "/proc/$pid/cmdline" | grep -q -- "$ORVANE_E2E_ROOT/bin/"; then
    echo "run_e2e: fake agent $pid ($(basename "$f")) outlived the test; ending it" >&2
    kill -KILL "$pid" 2>/dev/null
    left=1
  fi
done
[ "$status" -eq 0 ] && [ "$left" -ne 0 ] && status=1
exit "$status"
