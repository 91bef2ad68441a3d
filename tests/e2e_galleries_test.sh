#!/usr/bin/env bash
# Lumichord's galleries on a virtual X display: the named-image canvas is
# hidden when the window appears and shows the NSComputer picture about half a
# second later; a choice in either cursor pop-up gives the pointer that cursor
# over the preview, and only there (read through the XFixes extension).
# Usage: e2e_galleries_test.sh BUILD_DIR
set -u
. "$(dirname -- "${BASH_SOURCE[0]}")/lib/checks.sh"
probe="/usr/bin/python3 $(dirname -- "${BASH_SOURCE[0]}")/lib/xprobe.py"

build=$(cd -- "${1:?usage: $0 BUILD_DIR}" && pwd)

if [ -z "${E2E_GALLERIES_INNER:-}" ]; then
  E2E_GALLERIES_INNER=1 exec timeout 240 xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 2200x1500x24" \
    bash "$0" "$build"
fi

app="$build/Lumichord.app/Contents/MacOS/Lumichord"
resources="$build/Lumichord.app/Contents/Resources"
artifacts="$build/test-artifacts/e2e_galleries"
mkdir -p "$artifacts"
rm -f "$artifacts"/*

tmp=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null; fi
  rm -rf -- "$tmp"
}
trap cleanup EXIT

mkdir -p "$tmp/System/Library/Desktop Pictures" "$tmp/home" "$tmp/config" "$tmp/runtime"
chmod 700 "$tmp/runtime"
convert -size 1200x800 xc:'#808080' "$tmp/System/Library/Desktop Pictures/Grey.png"

# The cursor theme is named, so that the test reads the same theme's cursors.
export XCURSOR_THEME=Adwaita XCURSOR_SIZE=24
launch() { # log [VARIABLE=value...]
  local log=$1
  shift
  env -i "${sanitizer_env[@]}" PATH="$PATH" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" \
    XDG_RUNTIME_DIR="$tmp/runtime" GSETTINGS_BACKEND=memory TOOLKIT_SYSTEM_FOLDER="$tmp/System" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/no-bus" LANG=C.UTF-8 XCURSOR_THEME="$XCURSOR_THEME" \
    XCURSOR_SIZE="$XCURSOR_SIZE" "$@" "$app" >"$artifacts/$log" 2>&1 &
  pid=$!
}
launch lumichord.log

# IconCanvas: content 740,456, 36 x 36. Watched from the moment the window is mapped.
watch=$($probe watch Lumichord 740 456 36 36 2.5 "$artifacts/icon")
echo "$watch" | tr '\n' ' '; echo
states=$(grep -c '^state' <<<"$watch")
shown=$(grep '^state' <<<"$watch" | tail -1 | cut -d' ' -f2)
check "the window appears" test "$states" -ge 1
check "the icon canvas is hidden when the window appears" test "$states" -ge 2
check "the icon shows about half a second later (after ${shown:-?} ms)" test "${shown:-0}" -ge 100 -a "${shown:-9999}" -le 2000

win=$(xdotool search --onlyvisible --name '^Lumichord$' 2>/dev/null | head -1)
[ -n "$win" ] || { cat "$artifacts/lumichord.log" >&2; report; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$win")"
cx=$X
cy=$((Y + HEIGHT - 500))
import -window root "$artifacts/icon-shown.png"

not() { ! "$@" 2>/dev/null; }
# "r,g,b" of a pixel of a picture.
pixel() { convert "$1" -format "%[fx:round(255*p{$2,$3}.r)],%[fx:round(255*p{$2,$3}.g)],%[fx:round(255*p{$2,$3}.b)]" info:; }
# The NSComputer picture: the theme's computer, whose screen is blue (at x,y of the picture).
blue_screen() { # picture x y
  local IFS=,
  local -a c=($(pixel "$1" "$2" "$3"))
  [ "${c[2]}" -gt $((c[0] + 60)) ] && [ "${c[2]}" -gt $((c[1] + 20)) ] || { echo "  colour ${c[*]}" >&2; return 1; }
}
check "the canvas shows the NSComputer picture" blue_screen "$artifacts/icon-shown.png" $((cx + 758)) $((cy + 470))
convert "$artifacts/icon-before.ppm" "$artifacts/icon-before.png" 2>/dev/null
convert "$artifacts/icon-last.ppm" "$artifacts/icon-last.png" 2>/dev/null
check "the watched area ends on that picture" blue_screen "$artifacts/icon-last.png" 18 14
# The window's light backdrop, not an unpainted window.
backdrop() { # picture x y
  local IFS=,
  local -a c=($(pixel "$1" "$2" "$3"))
  [ "${c[0]}" -gt 150 ] && [ "${c[1]}" -gt 150 ] && [ "${c[2]}" -gt 150 ] || { echo "  colour ${c[*]}" >&2; return 1; }
}
check "before the delay the area shows the window's backdrop" backdrop "$artifacts/icon-before.png" 18 14
check "before the delay the area shows no picture" not blue_screen "$artifacts/icon-before.png" 18 14

over_preview() { xdotool mousemove --sync $((cx + 400)) $((cy + 240)); sleep 0.3; }
over_header() { xdotool mousemove --sync $((cx + 500)) $((cy + 20)); sleep 0.3; }

# Opens a pop-up by a click at content x,y and moves its highlight n rows (Down or Up).
choose() { # x y key n
  xdotool mousemove --sync $((cx + $1)) $((cy + $2)) click 1
  sleep 0.5
  for _ in $(seq "$4"); do xdotool key "$3"; done
  xdotool key Return
  sleep 0.3
}

# At start the second pop-up's first row decides: ArrowAllDirections.
over_preview
check "at start the preview shows the all-directions arrows" $probe cursor-is-theme fleur

# BigSur cursors, row 16: dragCopy, hot spot 5,5.
choose 576 478 Down 16
over_preview
read -r w h hx hy < <($probe cursor)
check "over the preview the cursor is 32 x 32 with hot spot 5,5 (got $w x $h at $hx,$hy)" test "$w $h $hx $hy" = "32 32 5 5"
check "over the preview the cursor is the bundle's dragCopy picture" $probe cursor-is-png "$resources/dragCopy.png"
over_header
check "outside the preview the cursor is not dragCopy" not $probe cursor-is-png "$resources/dragCopy.png"

# Tarvel cursors, row 11: MagnifyLarger, from the theme's zoom-in.
choose 360 477 Down 11
over_preview
check "over the preview the cursor is the theme's zoom-in" $probe cursor-is-theme zoom-in
over_header
check "outside the preview the cursor is not zoom-in" not $probe cursor-is-theme zoom-in

# The first pop-up again, up to row 1 (iBeam): the last choice decides.
choose 576 478 Up 15
over_preview
check "a later choice in the first pop-up replaces the magnifier" $probe cursor-is-png "$resources/iBeam.png"
import -window root "$artifacts/end.png"

kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=
check "nothing unhandled was reported" bash -c "! grep -q 'An unhandled' '$artifacts/lumichord.log'"

# At twice the scale the cursor is the @2x picture, its hot spot still at 5,5
# of the picture: 10,10 of its pixels.
launch lumichord-scaled.log QT_SCALE_FACTOR=2
win=
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --name '^Lumichord$' 2>/dev/null | head -1)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { cat "$artifacts/lumichord-scaled.log" >&2; report; exit 1; }
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
cx=$X
cy=$((Y + HEIGHT - 1000))
choose $((2 * 576)) $((2 * 478)) Down 2
xdotool mousemove --sync $((cx + 800)) $((cy + 480))
sleep 0.3
read -r w h hx hy < <($probe cursor)
check "at scale 2 the crosshair is 64 x 64 with hot spot 10,10 (got $w x $h at $hx,$hy)" test "$w $h $hx $hy" = "64 64 10 10"
import -window root "$artifacts/scaled.png"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=
report
