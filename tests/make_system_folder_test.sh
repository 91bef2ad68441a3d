#!/usr/bin/env bash
# Runs make_system_folder twice into a temporary folder and checks the layout
# and that the second run leaves everything as it was.
# Usage: make_system_folder_test.sh path/to/make_system_folder
set -u
. "$(dirname -- "${BASH_SOURCE[0]}")/lib/checks.sh"

tool=${1:?usage: $0 path/to/make_system_folder}


tmp=$(mktemp -d)
trap 'rm -rf -- "$tmp"' EXIT
out="$tmp/System Folder"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_CACHE_HOME="$tmp/home/.cache"
mkdir -p -- "$HOME"

lib="$out/Library"
pictures="$lib/Desktop Pictures"
system_sounds="$lib/Components/CoreAudio.component/Contents/SharedSupport/SystemSounds"
sound_dirs=("$lib/Sounds")
for d in accessibility dock facetime finder ink siri system telephony; do
  sound_dirs+=("$system_sounds/$d")
done

# Prints the names in $1 whose extension is not in the rest, hidden files included.
foreign() {
  local dir=$1
  shift
  local pattern
  pattern=$(IFS='|'; echo "$*")
  find "$dir" -mindepth 1 -maxdepth 1 | grep -viE "\.($pattern)\$"
}
count() { find "$1" -mindepth 1 -maxdepth 1 -type f -size +0 | wc -l; }

"$tool" "$out" >"$tmp/run1.log" 2>&1
check "first run exits 0" test $? -eq 0

for d in "${sound_dirs[@]}"; do
  name=${d#"$lib/"}
  check "$name exists" test -d "$d"
  check "$name holds only aif/aiff/caf" test -z "$(foreign "$d" aif aiff caf)"
  check "$name has sounds" test "$(count "$d")" -ge 2
done
check "system sounds mix aif and caf" \
  test -n "$(find "$system_sounds" -name '*.aif' -print -quit)" -a -n "$(find "$system_sounds" -name '*.caf' -print -quit)"
alerts_ok() {
  local s ok=0
  for s in Basso Blow Bottle Frog Funk Glass Hero Morse Ping Pop Purr Sosumi Submarine Tink; do
    [ -s "$lib/Sounds/$s.aiff" ] || { echo "  missing $s.aiff" >&2; ok=1; }
  done
  return $ok
}
check "classic alert sounds present" alerts_ok
check "alert sounds all differ" \
  test "$(cd -- "$lib/Sounds" && sha1sum -- [A-Z]*.aiff | cut -d' ' -f1 | sort -u | wc -l)" -eq 14

# The header names the container: AIFF files say FORM....AIFF, CAF files caff.
magic_ok() {
  local f ok=0
  while IFS= read -r -d '' f; do
    case $f in
      *.caf) [ "$(head -c 4 -- "$f")" = caff ] || { echo "  not CAF: $f" >&2; ok=1; } ;;
      *) [ "$(head -c 4 -- "$f")" = FORM ] && [ "$(tail -c +9 -- "$f" | head -c 4)" = AIFF ] ||
           { echo "  not AIFF: $f" >&2; ok=1; } ;;
    esac
  done < <(find "$lib/Sounds" "$system_sounds" -type f -print0)
  return $ok
}
check "sound files carry their format's header" magic_ok

check "Desktop Pictures exists" test -d "$pictures"
check "Desktop Pictures holds only jpg/png/heic" test -z "$(foreign "$pictures" jpg jpeg png heic)"
check "at least 6 pictures" test "$(count "$pictures")" -ge 6

if command -v identify >/dev/null 2>&1; then
  sizes_ok() {
    local f size ok=0
    for f in "$pictures"/*; do
      case $f in *.heic) identify -list format 2>/dev/null | grep -q HEIC || continue ;; esac
      size=$(identify -format '%w %h' "$f[0]" 2>/dev/null)
      set -- $size
      [ "${1:-0}" -ge 1024 ] && [ "${2:-0}" -ge 600 ] || { echo "  unreadable or small: $f" >&2; ok=1; }
    done
    return $ok
  }
  check "pictures decode at wallpaper size" sizes_ok
  # Mean colours must differ clearly so previews can be told apart.
  distinct_ok() {
    local f
    for f in Sunrise.jpg "Mountain Lake.jpg" Dunes.png Aurora.png Graphite.jpg Glacier.png; do
      convert "$pictures/$f" -resize '1x1!' -depth 8 -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]\n' info:
    done | awk '{ r[NR] = $1; g[NR] = $2; b[NR] = $3 }
      END {
        if (NR != 6) exit 1
        for (i = 1; i <= NR; i++)
          for (j = i + 1; j <= NR; j++)
            if ((r[i] - r[j]) ^ 2 + (g[i] - g[j]) ^ 2 + (b[i] - b[j]) ^ 2 < 40 ^ 2) exit 1
      }'
  }
  check "generated pictures have distinct mean colours" distinct_ok
fi

snapshot() { find "$out" -printf '%p %s %T@\n' | sort; }
before=$(snapshot)
sleep 1.1
"$tool" "$out" >"$tmp/run2.log" 2>&1
check "second run exits 0" test $? -eq 0
check "second run changes nothing" test "$before" = "$(snapshot)"
check "second run reports nothing created" grep -q '^0 created' "$tmp/run2.log"

"$tool" >/dev/null 2>&1
check "missing argument is an error" test $? -ne 0

report
