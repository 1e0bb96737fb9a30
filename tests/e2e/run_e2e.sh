#!/usr/bin/env bash
# Runs the end-to-end test on a display server and a session bus of its own,
# its folders and screenshots under the given artefacts folder:
#   run_e2e.sh TEST-BINARY ARTEFACTS [x11|wayland]
# x11 is an X server (xvfb-run); wayland a headless sway, which refuses to
# run as root, so as root it runs as nobody in a runtime folder of its own.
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
    xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$test_binary"
    status=$?
    ;;
  wayland)
    runtime=$(mktemp -d)
    chmod 700 "$runtime"
    as_user=()
    if [ "$(id -u)" -eq 0 ]; then
      chown nobody "$runtime"
      as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    # One output of the X run's size; the one window fills it from the
    # origin, with no border, so its pixels are the output's.
    printf '%s\n' 'output HEADLESS-1 resolution 1600x1000' 'default_border none' 'default_floating_border none' \
      'gaps inner 0' 'focus_on_window_activation focus' >"$runtime/sway.conf"
    env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
      WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${as_user[@]}" sway -c "$runtime/sway.conf" \
      >"$artefacts/sway.log" 2>&1 &
    sway_pid=$!
    for _ in $(seq 200); do
      [ -S "$runtime/wayland-1" ] && break
      sleep 0.05
    done
    if [ ! -S "$runtime/wayland-1" ]; then
      echo "run_e2e: sway did not start (see $artefacts/sway.log)" >&2
      kill "$sway_pid" 2>/dev/null
      exit 1
    fi
    export WAYLAND_DISPLAY="$runtime/wayland-1" QT_QPA_PLATFORM=wayland
    # A headless seat has no keyboard, so no window would ever get the
    # keyboard focus: wtype's virtual keyboard, held and never typed on,
    # is the seat's keyboard for the run.
    wtype -s 3600000 &
    keyboard_pid=$!
    dbus-run-session -- "$test_binary"
    status=$?
    kill "$keyboard_pid" "$sway_pid" 2>/dev/null
    wait "$keyboard_pid" 2>/dev/null
    wait "$sway_pid" 2>/dev/null
    rm -rf "$runtime"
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
