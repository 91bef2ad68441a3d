#!/usr/bin/env bash
# End to end on a virtual X display: Lumichord's Ctrl+? starts Guidread on its
# help start page while Lumichord itself maps no web engine; on pages of the
# test's own, a click on a link lights up the back button, back returns, and a
# link to a .zip on a loopback server lands the file on the Desktop; a file
# given on the command line is shown, a second start hands its file to the
# running viewer, and Ctrl+Q ends Guidread with status 0.
# Usage: e2e_guidread_test.sh BUILD/Lumichord.app SOURCE/tests/support/http_server.py
set -u
. "$(dirname -- "${BASH_SOURCE[0]}")/lib/checks.sh"
. "$(dirname -- "${BASH_SOURCE[0]}")/lib/e2e.sh"

bundle=$(cd "${1:?usage: $0 Lumichord.app http_server.py}" && pwd)
server_script=${2:?usage: $0 Lumichord.app http_server.py}

inside_xvfb "$0" "$@"

artifacts="$(dirname "$bundle")/test-artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d /tmp/guidread-e2e.XXXXXX)
app_pid=""
viewer_pid=""
server_pid=""

cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The help window, once it shows; sets gwid, viewer_pid and bar (the menu bar's height).
find_viewer() {
  gwid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Help$' 2>/dev/null | head -n 1)
  [ -n "$gwid" ] || return 1
  viewer_pid=$(xdotool getwindowpid "$gwid" 2>/dev/null)
  local geometry height
  geometry=$(xdotool getwindowgeometry "$gwid" | sed -n 's/.*Geometry: *//p')
  height=${geometry#*x}
  bar=$((height - 700))
}

# Clicks at a point of the help window's content area.
click_content() { # x y
  xdotool mousemove --window "$gwid" "$1" $((bar + $2)) click 1
}

# The address field's text, copied out of it with the keyboard.
field_text() {
  xdotool windowfocus --sync "$gwid" 2>/dev/null
  click_content 300 15
  sleep 0.2
  xdotool key --clearmodifiers ctrl+a ctrl+c
  sleep 0.3
  timeout 3 xclip -o -selection clipboard 2>/dev/null
}
field_is() { [ "$(field_text)" = "$1" ]; }

# The back button's pixels, as a picture.
back_button() { # file
  import -window "$gwid" -crop "23x24+482+$((bar + 3))" +repage "$1" 2>/dev/null
}
differ() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" != "0" ]; }

# Ctrl+Q in the help window ends Guidread, our child, with status 0.
quit_viewer_and_check() {
  xdotool windowfocus --sync "$gwid" 2>/dev/null
  xdotool key --clearmodifiers ctrl+q
  if wait_for 10 viewer_gone; then
    wait "$viewer_pid"
    local status=$?
    check "Ctrl+Q ends Guidread with status 0 (was $status)" test "$status" -eq 0
  else
    check "Ctrl+Q ends Guidread within 10 s" false
  fi
  viewer_pid=""
}

page_address() { printf 'file://%s' "$1"; }

not() { ! "$@"; }
viewer_gone() { ! kill -0 "$viewer_pid" 2>/dev/null; }

# ---------------------------------------------------------------- from Lumichord, on the real help pages

sandbox "$work/help"
start "$bundle/Contents/MacOS/Lumichord" "$work/help/lumichord"
if [ -z "$wid" ]; then
  check "Lumichord's window appears within 20 s" false
else
  focus
  for keys in ctrl+question ctrl+shift+slash; do
    xdotool key --clearmodifiers "$keys"
    find_viewer && break
  done
  if [ -z "${gwid:-}" ]; then
    check "Ctrl+? opens the help window" false
    cat "$work/help/lumichord.err" >&2
  else
    sleep 3 # the page draws
    import -window root "$artifacts/e2e_guidread_help.png" 2>/dev/null
    check "the help window shows Index.html of Lumichord's Resources" \
      wait_for 10 field_is "$(page_address "$bundle/Contents/Resources/Index.html")"
    check "Guidread maps the web engine" grep -qi webengine "/proc/$viewer_pid/maps"
    check "Lumichord maps no web engine" not grep -qi webengine "/proc/$app_pid/maps"
    xdotool windowfocus --sync "$gwid" 2>/dev/null
    xdotool key --clearmodifiers ctrl+q
    check "Ctrl+Q ends Guidread" wait_for 10 viewer_gone
    viewer_pid=""
  fi
  quit_and_check "Lumichord"
fi

# ---------------------------------------------------------------- links, back and a download, on pages of our own

sandbox "$work/links"
python3 "$server_script" --port 0 >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
wait_for 10 grep -q '^PORT ' "$work/server.out"
port=$(sed -n 's/^PORT //p' "$work/server.out")
cp -a "$bundle" "$work/links/"
resources="$work/links/Lumichord.app/Contents/Resources"
block='display:block;position:absolute;left:0;width:600px;height:150px;color:#fff;font-size:40px'
cat >"$resources/Index.html" <<EOF
<!DOCTYPE html><html><head><meta charset="utf-8"><title>索引</title></head><body style="margin:0">
<a href="Page2.html" style="$block;top:60px;background:#2040c0">次のページ</a>
<a href="http://127.0.0.1:$port/bytes/2048/guide.zip" style="$block;top:260px;background:#20a040">guide.zip</a>
</body></html>
EOF
cat >"$resources/Page2.html" <<'EOF'
<!DOCTYPE html><html><head><meta charset="utf-8"><title>二</title></head><body><h1 style="margin-top:60px">ページ2</h1></body></html>
EOF
viewer="$resources/Guidread.app/Contents/MacOS/Guidread"
"$viewer" >"$work/links/viewer.out" 2>"$work/links/viewer.err" &
viewer_pid=$!
if ! find_viewer; then
  check "Guidread's window appears" false
  cat "$work/links/viewer.err" >&2
else
  start_page=$(page_address "$resources/Index.html")
  check "the start page is shown" wait_for 15 field_is "$start_page"
  back_button "$work/back-resting.png"
  click_content 300 130
  check "a click on a link follows it" wait_for 10 field_is "$(page_address "$resources/Page2.html")"
  xdotool mousemove --window "$gwid" 300 $((bar + 400))
  sleep 0.5
  back_button "$work/back-lit.png"
  import -window root "$artifacts/e2e_guidread_link.png" 2>/dev/null
  check "the back button lights up after the link" differ "$work/back-resting.png" "$work/back-lit.png"
  click_content 493 15
  check "back returns to the start page" wait_for 10 field_is "$start_page"

  click_content 300 330
  check "a link to a .zip lands the file on the Desktop" wait_for 15 test -s "$HOME/Desktop/guide.zip"
  check "the downloaded file is whole" test "$(stat -c %s "$HOME/Desktop/guide.zip" 2>/dev/null)" = 2048
  check "the address field keeps the page's address" field_is "$start_page"

  quit_viewer_and_check
fi

# ---------------------------------------------------------------- documents from the command line

sandbox "$work/docs"
printf '<!DOCTYPE html><html><body><h1 style="margin-top:60px">ONE</h1></body></html>' >"$work/docs/one.html"
printf 'TWO, a text file\n' >"$work/docs/two.txt"
# Started as the desktop starts it: through Guidread's desktop entry, which declares HTML.
entry="$bundle/Contents/Resources/Guidread.app/Contents/Resources/Guidread.desktop"
check "Guidread's desktop entry declares text/html" grep -qx 'MimeType=text/html;' "$entry"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
eval "set -- $exec_line"
viewer=$1
check "its Exec line runs the bundle's executable with the files" test -x "$viewer" -a "${2:-}" = "%F"
"$viewer" "$work/docs/one.html" >"$work/docs/viewer.out" 2>"$work/docs/viewer.err" &
viewer_pid=$!
if ! find_viewer; then
  check "Guidread's window appears with a document" false
  cat "$work/docs/viewer.err" >&2
else
  check "a file given on the command line is shown" wait_for 15 field_is "$(page_address "$work/docs/one.html")"
  timeout 20 "$viewer" "$work/docs/two.txt" >"$work/docs/second.out" 2>&1
  check "a second start ends at once with status 0" test $? -eq 0
  check "and its file is shown by the running one" wait_for 15 field_is "$(page_address "$work/docs/two.txt")"
  check "no second help window opened" test "$(xdotool search --onlyvisible --name '^Help$' | wc -l)" -eq 1
  import -window root "$artifacts/e2e_guidread_document.png" 2>/dev/null
  quit_viewer_and_check
fi

report
