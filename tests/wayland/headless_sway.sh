# Sourced: a headless sway of the caller's own, for tests on Wayland.
#   start_headless_sway LOG-FILE   exports WAYLAND_DISPLAY and SWAYSOCK
#   stop_headless_sway
# sway refuses to run as root, so as root it runs as nobody in a runtime
# folder of its own. One output of 1600 × 1000; a lone window fills it from
# the origin with no border, so its pixels are the output's. A headless seat
# has no keyboard, so no window would ever get the keyboard focus: wtype's
# virtual keyboard, held and never typed on, is the seat's keyboard.

start_headless_sway() {
  local log=$1
  sway_runtime=$(mktemp -d)
  chmod 700 "$sway_runtime"
  local as_user=()
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$sway_runtime"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  printf '%s\n' 'output HEADLESS-1 resolution 1600x1000' 'default_border none' 'default_floating_border none' \
    'gaps inner 0' 'focus_on_window_activation focus' >"$sway_runtime/sway.conf"
  env -i PATH="$PATH" HOME="$sway_runtime" XDG_RUNTIME_DIR="$sway_runtime" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${as_user[@]}" sway -c "$sway_runtime/sway.conf" \
    >"$log" 2>&1 &
  sway_pid=$!
  local _
  for _ in $(seq 200); do
    [ -S "$sway_runtime/wayland-1" ] && compgen -G "$sway_runtime/sway-ipc.*.sock" >/dev/null && break
    sleep 0.05
  done
  if [ ! -S "$sway_runtime/wayland-1" ]; then
    echo "headless_sway: sway did not start (see $log)" >&2
    kill "$sway_pid" 2>/dev/null
    return 1
  fi
  export WAYLAND_DISPLAY="$sway_runtime/wayland-1"
  SWAYSOCK=$(compgen -G "$sway_runtime/sway-ipc.*.sock" | head -n 1)
  export SWAYSOCK
  wtype -s 3600000 &
  sway_keyboard_pid=$!
}

stop_headless_sway() {
  kill "$sway_keyboard_pid" "$sway_pid" 2>/dev/null
  wait "$sway_keyboard_pid" "$sway_pid" 2>/dev/null
  rm -rf "$sway_runtime"
}
