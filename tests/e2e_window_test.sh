#!/usr/bin/env bash
# Lumichord on a virtual X display: the desktop picture's row is preselected
# and previewed, the right arrow moves on, Ctrl+C copies the full-size picture,
# a double click on the preview sets the desktop picture, Ctrl+Q quits with 0.
# Usage: e2e_window_test.sh BUILD_DIR
set -u
. "$(dirname -- "${BASH_SOURCE[0]}")/lib/checks.sh"

build=$(cd -- "${1:?usage: $0 BUILD_DIR}" && pwd)

# Everything below runs inside its own X server.
if [ -z "${E2E_WINDOW_INNER:-}" ]; then
  E2E_WINDOW_INNER=1 exec timeout 240 xvfb-run -a -s "-screen 0 1280x900x24" bash "$0" "$build"
fi

app="$build/Lumichord.app/Contents/MacOS/Lumichord"
artifacts="$build/test-artifacts/e2e_window"
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png


tmp=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null; fi
  rm -rf -- "$tmp"
}
trap cleanup EXIT

pictures="$tmp/System/Library/Desktop Pictures"
mkdir -p "$pictures" "$tmp/home" "$tmp/config/toolkit" "$tmp/runtime"
chmod 700 "$tmp/runtime"
convert -size 1200x800 xc:'#d02020' "$pictures/Alpha.jpg"
convert -size 1200x800 xc:'#20b040' "$pictures/Beta.png"
convert -size 1200x800 xc:'#2040d0' "$pictures/Gamma.jpg"
store="$tmp/config/toolkit/desktop-pictures.ini"
printf '[Screens]\n0=%s\n' "$pictures/Beta.png" >"$store"

# "r,g,b" of a pixel of a picture.
pixel() { convert "$1" -format "%[fx:round(255*p{$2,$3}.r)],%[fx:round(255*p{$2,$3}.g)],%[fx:round(255*p{$2,$3}.b)]" info:; }

# Whether "r,g,b" lies within tolerance of the expected channels.
near() {
  local IFS=,
  local -a got=($1) want=($2)
  local tol=${3:-12} i d
  for i in 0 1 2; do
    d=$((got[i] - want[i]))
    [ "${d#-}" -le "$tol" ] || { echo "  colour $1, expected $2" >&2; return 1; }
  done
}

shot() {
  local f="$artifacts/$1.png"
  import -window root "$f"
  echo "$f"
}

# The colour at content coordinates of a screenshot.
content_pixel() { pixel "$1" $((cx + $2)) $((cy + $3)); }

# Whether none of the named libraries appears in $maps (and $maps was read).
not_mapped() {
  [ -n "$maps" ] || return 1
  local lib
  for lib in "$@"; do
    if grep -q "/$lib[.-]" <<<"$maps"; then echo "  $lib is mapped" >&2; return 1; fi
  done
}

# Waits (bounded) until the screenshot's preview centre is near the colour.
wait_preview() {
  local want=$1 name=$2 i f
  for i in $(seq 25); do
    f=$(shot "$name")
    near "$(content_pixel "$f" 500 240)" "$want" 2>/dev/null && { echo "$f"; return 0; }
    sleep 0.2
  done
  echo "$f"
  return 1
}

env -i "${sanitizer_env[@]}" PATH="$PATH" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" \
  XDG_RUNTIME_DIR="$tmp/runtime" GSETTINGS_BACKEND=memory TOOLKIT_SYSTEM_FOLDER="$tmp/System" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/no-bus" LANG=C.UTF-8 \
  ${ASAN_OPTIONS+ASAN_OPTIONS="$ASAN_OPTIONS"} ${LSAN_OPTIONS+LSAN_OPTIONS="$LSAN_OPTIONS"} \
  ${UBSAN_OPTIONS+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
  "$app" >"$artifacts/lumichord.log" 2>&1 &
pid=$!

win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lumichord$' 2>/dev/null | head -1)
check "the window appears" test -n "$win"
if [ -z "$win" ]; then
  cat "$artifacts/lumichord.log" >&2
  report
  exit 1
fi
eval "$(xdotool getwindowgeometry --shell "$win")"
# The content area is the window's lowest 500 rows, below the menu bar and toolbar.
cx=$X
cy=$((Y + HEIGHT - 500))
check "the window is as wide as its content" test "$WIDTH" -eq 1000

f=$(wait_preview 32,176,64 start)
check "the header shows the window backdrop" near "$(content_pixel "$f" 500 20)" 191,200,211 6
check "the footer shows the window backdrop" near "$(content_pixel "$f" 80 470)" 203,210,219 6
check "the desktop picture Beta is previewed at start" near "$(content_pixel "$f" 500 240)" 32,176,64
check "the preview fills its area" near "$(content_pixel "$f" 160 48)" 32,176,64
# What only some work needs is loaded when that work comes: no HEIC file is
# listed and nothing has played, so neither libheif nor the sound output is mapped.
maps=$(cat "/proc/$pid/maps" 2>/dev/null)
check "start-up maps no HEIC decoder" not_mapped libheif libToolkitHeif
check "start-up maps no sound output" not_mapped libQt6Multimedia libpulse libToolkitSound
check "start-up maps no network library" not_mapped libQt6Network libToolkitHTTP
check "start-up maps no GIO where GNOME's setting cannot matter" not_mapped libgio libToolkitGnome

# The right arrow: window-relative 794,220, 50x50.
xdotool mousemove --sync $((cx + 819)) $((cy + 245)) click 1
f=$(wait_preview 32,64,208 right-arrow)
check "the right arrow previews Gamma" near "$(content_pixel "$f" 500 240)" 32,64,208

xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --clearmodifiers ctrl+c
clip="$artifacts/clipboard.png"
got_clip=false
for i in $(seq 25); do
  if timeout 3 xclip -selection clipboard -t image/png -o >"$clip" 2>/dev/null && [ -s "$clip" ]; then
    got_clip=true
    break
  fi
  sleep 0.2
done
check "Ctrl+C puts a picture on the clipboard" $got_clip
if $got_clip; then
  check "the copy has the picture's full size" test "$(identify -format '%w %h' "$clip" 2>/dev/null)" = "1200 800"
  check "the copy is Gamma's blue" near "$(pixel "$clip" 600 400)" 32,64,208
else
  check "the copy has the picture's full size" false
  check "the copy is Gamma's blue" false
fi

xdotool mousemove --sync $((cx + 500)) $((cy + 240)) click --repeat 2 --delay 80 1
stored=false
for i in $(seq 25); do
  grep -qF "$pictures/Gamma.jpg" "$store" 2>/dev/null && { stored=true; break; }
  sleep 0.2
done
check "a double click on the preview makes Gamma the desktop picture" $stored
shot after-double-click >/dev/null

xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --clearmodifiers ctrl+q
status=timeout
for i in $(seq 50); do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    status=$?
    break
  fi
  sleep 0.2
done
[ "$status" = timeout ] || pid=
check "Ctrl+Q quits with status 0 (got $status)" test "$status" = 0
check "nothing unhandled was reported" bash -c "! grep -q 'An unhandled' '$artifacts/lumichord.log'"

report
