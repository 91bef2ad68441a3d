#!/usr/bin/env bash
# End to end on a virtual X display: Lumichord started where no session bus
# runs (DBUS_SESSION_BUS_ADDRESS unset, nothing at $XDG_RUNTIME_DIR/bus) sets a
# desktop picture and quits, and no dbus-daemon of its making stays behind (nor
# of Guidread's); with a bus at $XDG_RUNTIME_DIR/bus it connects to that one.
# Usage: e2e_session_bus_test.sh BUILD/Lumichord.app
set -u
. "$(dirname -- "${BASH_SOURCE[0]}")/lib/checks.sh"
. "$(dirname -- "${BASH_SOURCE[0]}")/lib/e2e.sh"

bundle=$(cd "${1:?usage: $0 Lumichord.app}" && pwd)

inside_xvfb "$0" "$@"

artifacts="$(dirname "$bundle")/test-artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d /tmp/lumichord-bus.XXXXXX)
app_pid=""
bus_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  # Daemons autolaunched for this run (found by their private runtime folder).
  for p in $(ours dbus-daemon) $(ours dbus-launch); do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# The PIDs of this user's processes of that name whose XDG_RUNTIME_DIR lies in
# this run's folder: other tests' daemons are never counted. An autolaunched
# bus belongs to the X display and would serve every later program on it, so
# any of this run counts.
ours() { # process name
  local p
  for p in $(pgrep -u "$(id -u)" -x "$1"); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -q "^XDG_RUNTIME_DIR=$work/" && echo "$p"
  done
}

none() { test -z "$1"; }

# A fresh home and system folder with one desktop picture; no session bus, and
# GSettings left to the toolkit (dconf, where installed, would use the bus).
sandbox() { # folder
  root=$1
  runtime="$root/runtime"
  mkdir -p "$root/home" "$runtime" "$root/System/Library/Desktop Pictures"
  chmod 700 "$runtime"
  convert -size 1200x800 xc:'#2040d0' "$root/System/Library/Desktop Pictures/Blue.jpg"
  export HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_DATA_HOME="$root/home/.local/share"
  export XDG_CACHE_HOME="$root/home/.cache" XDG_RUNTIME_DIR="$runtime" TOOLKIT_SYSTEM_FOLDER="$root/System"
  export QT_QPA_PLATFORM=xcb
  unset DBUS_SESSION_BUS_ADDRESS GSETTINGS_BACKEND XDG_CURRENT_DESKTOP XDG_PICTURES_DIR WAYLAND_DISPLAY SESSION_MANAGER
}

# ---------------------------------------------------------------- no session bus

# Guidread, the help viewer, on its web engine: started by itself.
sandbox "$work/nobus-help"
start "$bundle/Contents/Resources/Guidread.app/Contents/MacOS/Guidread" "$work/nobus-help/guidread" Help
if [ -z "$wid" ]; then
  check "no bus: Guidread's window appears within 20 s" false
  cat "$work/nobus-help/guidread.err" >&2
else
  quit_and_check "no bus, Guidread"
  daemons=$(echo $(ours dbus-daemon) $(ours dbus-launch))
  check "no bus, Guidread: no dbus-daemon or dbus-launch of this run is left (found: ${daemons:-none})" none "$daemons"
fi

sandbox "$work/nobus"
start "$bundle/Contents/MacOS/Lumichord" "$work/nobus/lumichord"
if [ -z "$wid" ]; then
  check "no bus: the window appears within 20 s" false
  cat "$work/nobus/lumichord.err" >&2
else
  # A double click on the preview sets the desktop picture (GSettings, the store).
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool mousemove --sync $((X + 500)) $((Y + HEIGHT - 260)) click --repeat 2 --delay 80 1
  store="$HOME/.config/toolkit/desktop-pictures.ini"
  check "no bus: the double click sets the desktop picture" wait_for 5 grep -qF "Blue.jpg" "$store"
  import -window root "$artifacts/e2e_session_bus.png" 2>/dev/null
  quit_and_check "no bus"
  # An autolaunched daemon would live until the display closes: look now.
  daemons=$(echo $(ours dbus-daemon) $(ours dbus-launch))
  check "no bus: no dbus-daemon or dbus-launch of this run is left (found: ${daemons:-none})" none "$daemons"
  check "no bus: nothing was written about D-Bus or dconf" \
    bash -c '! grep -qiE "dbus|dconf" "$1"' _ "$work/nobus/lumichord.err"
fi

# ---------------------------------------------------------------- a bus at $XDG_RUNTIME_DIR/bus

sandbox "$work/bus"
bus="unix:path=$runtime/bus"
bus_pid=$(dbus-daemon --session --address="$bus" --fork --print-pid 2>"$work/bus/daemon.err")
if ! wait_for 5 test -S "$runtime/bus"; then
  check "the test's own bus starts" false
else
  start "$bundle/Contents/MacOS/Lumichord" "$work/bus/lumichord"
  if [ -z "$wid" ]; then
    check "bus: the window appears within 20 s" false
    cat "$work/bus/lumichord.err" >&2
  else
    # Lumichord's connection, found by its process ID among the bus's peers.
    connected() {
      local name
      for name in $(dbus-send --bus="$bus" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                      org.freedesktop.DBus.ListNames | sed -n 's/.*string "\(:[^"]*\)".*/\1/p'); do
        dbus-send --bus="$bus" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.GetConnectionUnixProcessID string:"$name" 2>/dev/null |
          grep -qw "uint32 $app_pid" && return 0
      done
      return 1
    }
    check "bus: Lumichord connects to the bus at \$XDG_RUNTIME_DIR/bus" wait_for 5 connected
    quit_and_check "bus"
  fi
  kill "$bus_pid" 2>/dev/null
  bus_pid=""
fi

report
