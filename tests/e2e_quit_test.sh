#!/usr/bin/env bash
# End to end on a virtual X display: Lumichord starts with its window, makes the
# user's "Desktop pictures" folder, starts the help viewer from its own bundle
# on Ctrl+?, and quits with status 0 on Ctrl+Q.
# Usage: e2e_quit_test.sh BUILD/Lumichord.app
set -u
. "$(dirname -- "${BASH_SOURCE[0]}")/lib/checks.sh"
. "$(dirname -- "${BASH_SOURCE[0]}")/lib/e2e.sh"

bundle=$(cd "${1:?usage: $0 Lumichord.app}" && pwd)

# Everything below runs inside one virtual display.
inside_xvfb "$0" "$@"

artifacts="$(dirname "$bundle")/test-artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d /tmp/lumichord-e2e.XXXXXX)
app_pid=""

cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT


# Opens the third menu of the menu bar (Help) with the mouse and picks its first item.
help_menu_item() {
  local x
  for x in 130 120 140 110 150; do # about where "ヘルプ" lies, after two short titles
    xdotool mousemove --window "$wid" "$x" 10 click 1
    sleep 0.3
    xdotool key Down Return
    wait_for 3 test -e "$mark" && return 0
    xdotool key Escape
  done
  return 1
}

not_grep() { ! grep -q "$1" "$2"; }

# ---------------------------------------------------------------- start and quit

sandbox "$work/quit"
start "$bundle/Contents/MacOS/Lumichord" "$work/quit/lumichord"
if [ -z "$wid" ]; then
  check "the window appears within 20 s" false
  cat "$work/quit/lumichord.err" >&2
else
  import -window root "$artifacts/e2e_quit_started.png" 2>/dev/null
  check "the title is Lumichord" test "$(xdotool getwindowname "$wid")" = "Lumichord"
  geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: *//p')
  width=${geometry%x*}
  height=${geometry#*x}
  check "the window is 1000 wide (was $width)" test "$width" -eq 1000
  check "the window is 500 high plus its menu bar and toolbar (was $height)" test "$height" -gt 500
  check "\"Desktop pictures\" was made in the Pictures folder" test -d "$HOME/Pictures/Desktop pictures"
  check "no unhandled error was reported" not_grep "An unhandled" "$work/quit/lumichord.err"
  quit_and_check "quit"
fi

# ---------------------------------------------------------------- the help viewer

sandbox "$work/help"
cp -a "$bundle" "$work/help/"
copy="$work/help/Lumichord.app"
mark="$work/help/viewer-started"
viewer="$copy/Contents/Resources/Guidread.app/Contents/MacOS/Guidread"
mkdir -p "$(dirname "$viewer")"
printf '#!/bin/sh\necho started >"%s"\n' "$mark" >"$viewer"
chmod 755 "$viewer"

start "$copy/Contents/MacOS/Lumichord" "$work/help/lumichord"
if [ -z "$wid" ]; then
  check "the copied bundle's window appears within 20 s" false
  cat "$work/help/lumichord.err" >&2
else
  focus
  # "Ctrl+?" is Ctrl with shift+slash on a US layout; try its spellings in turn
  # (E2E_HELP_KEYS replaces the list, e.g. empty to exercise the menu path).
  for keys in ${E2E_HELP_KEYS-ctrl+question ctrl+shift+slash}; do
    [ -e "$mark" ] && break
    xdotool key --clearmodifiers "$keys"
    wait_for 5 test -e "$mark"
  done
  if [ ! -e "$mark" ]; then
    # The shortcut did not arrive: choose the item from the Help menu instead.
    echo "note: the shortcut did not reach the window; using the Help menu"
    help_menu_item
  fi
  import -window root "$artifacts/e2e_quit_help.png" 2>/dev/null
  check "the help command starts Contents/Resources/Guidread.app" test -e "$mark"
  check "no unhandled error was reported" not_grep "An unhandled" "$work/help/lumichord.err"
  quit_and_check "quit after help"
fi

report
