#!/usr/bin/env bash
# Without a display: the run command stops before it installs or builds
# anything, and each program ends with one line and status 1, never an abort.
# Usage: no_display_test.sh SOURCE_DIR BUILD_DIR
set -u
. "$(dirname -- "${BASH_SOURCE[0]}")/lib/checks.sh"

source_dir=$(cd "${1:?usage: $0 SOURCE_DIR BUILD_DIR}" && pwd)
build_dir=$(cd "${2:?usage: $0 SOURCE_DIR BUILD_DIR}" && pwd)
work=$(mktemp -d /tmp/lumichord-nodisplay.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime" "$work/System" "$work/stubs"
chmod 700 "$work/runtime"

# Runs a command with no display in a fresh home; sets status, out and err.
without_display() { # platform ("" for none), command...
  local platform=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ${platform:+QT_QPA_PLATFORM=$platform} \
    HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config" \
    TOOLKIT_SYSTEM_FOLDER="$work/System" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
    "$@" >"$work/out" 2>"$work/err"
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

one_line() { test "$(printf '%s\n' "$err" | wc -l)" -eq 1 && test -n "$err"; }
says() { case "$err" in *"$1"*) return 0 ;; esac; return 1; }

# ---------------------------------------------------------------- the run command

# Everything the run command would install or build with, recording its call.
for tool in cmake ninja apt-get dpkg-query sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\n' "$tool" "$work" >"$work/stubs/$tool"
  chmod 755 "$work/stubs/$tool"
done
for platform in "" xcb wayland; do
  label="run.sh, platform ${platform:-default}"
  without_display "$platform" env PATH="$work/stubs:$PATH" bash "$source_dir/scripts/run.sh"
  check "$label: exits with status 1 (was $status)" test "$status" -eq 1
  check "$label: one line on stderr" one_line
  check "$label: says it needs a desktop session" says "needs a desktop session"
  check "$label: ... and how to try it without one" says "xvfb-run -a bash scripts/run.sh"
  check "$label: nothing on stdout" test -z "$out"
  check "$label: installs and builds nothing" test ! -e "$work/called"
  [ -e "$work/called" ] && cat "$work/called" >&2
  rm -f "$work/called"
done

# ---------------------------------------------------------------- the programs

programs=("$build_dir/Lumichord.app/Contents/MacOS/Lumichord")
guidread="$build_dir/Lumichord.app/Contents/Resources/Guidread.app/Contents/MacOS/Guidread"
check "Guidread's bundle is built" test -x "$guidread"
[ -x "$guidread" ] && programs+=("$guidread")

# An X display number that nothing serves.
free_display=:$((500 + RANDOM % 400))
while [ -e "/tmp/.X11-unix/X${free_display#:}" ]; do free_display=:$((${free_display#:} + 1)); done

for program in "${programs[@]}"; do
  name=$(basename "$program")
  for platform in "" xcb wayland "wayland;xcb"; do
    label="$name, platform ${platform:-default}"
    without_display "$platform" "$program"
    check "$label: exits with status 1, not a signal (was $status)" test "$status" -eq 1
    check "$label: one line on stderr" one_line
    check "$label: the line says $name needs a desktop session" says "$name needs a desktop session"
  done
  label="$name, a display nobody serves"
  without_display "" env DISPLAY="$free_display" "$program"
  check "$label: exits with status 1, not a signal (was $status)" test "$status" -eq 1
  check "$label: one line on stderr" one_line
  check "$label: the line names the display" says "the display \"$free_display\" cannot be opened"
done
[ "$failed" -gt 0 ] && printf 'last stderr:\n%s\n' "$err" >&2

report
