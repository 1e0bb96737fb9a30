#!/usr/bin/env bash
# On a headless sway: a second start of the program brings the running
# window forward with the activation token its launcher gave it, and not
# without one.
#   activation_test.sh ORVANE-BINARY TOKEN-TOOL
# Runs itself again inside a private session bus.
set -u
if [ -z "${ACTIVATION_TEST_BUS:-}" ]; then
  ACTIVATION_TEST_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
orvane=$1
token_tool=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
# shellcheck source=headless_sway.sh
. "$here/headless_sway.sh"
start_headless_sway "$work/sway.log" || exit 1
cleanup() {
  [ -n "${first_pid:-}" ] && kill "$first_pid" 2>/dev/null && wait "$first_pid" 2>/dev/null
  stop_headless_sway
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "activation_test: $*" >&2; exit 1; }

export QT_QPA_PLATFORM=wayland HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
  XDG_DATA_HOME="$work/home/data" SHELL=/bin/bash
# A fresh model catalogue (seconds since 2001), so nothing is fetched.
mkdir -p "$XDG_DATA_HOME/Orvane"
printf '{"models":{},"fetchedAt":%s}' "$(($(date +%s) - 978307200))" >"$XDG_DATA_HOME/Orvane/models.json"

# The app id of the focused window, empty when none is.
focused() {
  swaymsg -t get_tree -r | jq -r '.. | objects | select(.focused? == true) | .app_id // empty'
}
wait_for() {
  local want=$1 _
  for _ in $(seq 200); do
    [ "$(focused)" = "$want" ] && return 0
    sleep 0.05
  done
  return 1
}

"$orvane" >"$work/first.log" 2>&1 &
first_pid=$!
wait_for org.orvane.Orvane || fail "the window never had the focus"

# The user goes to another workspace; the window is out of sight.
swaymsg -q workspace 2
wait_for "" || fail "workspace 2 still shows a focused window"

# Without a token the desktop keeps the user where they are.
"$orvane" >"$work/second.log" 2>&1 || fail "a second start failed"
sleep 1
[ -z "$(focused)" ] || fail "a second start without a token took the focus"

token=$("$token_tool" org.orvane.Orvane) || fail "no activation token from the compositor"
XDG_ACTIVATION_TOKEN=$token "$orvane" >"$work/third.log" 2>&1 || fail "a second start with a token failed"
wait_for org.orvane.Orvane || fail "the token did not bring the window forward"
kill -0 "$first_pid" 2>/dev/null || fail "the first instance is gone"
echo "activation_test: the launcher's token brought the running window forward"
