#!/usr/bin/env bash
# Runs copyresorce.command against a fixture system folder in a temporary
# HOME and checks what lands on the Desktop.
# Usage: copyresorce_test.sh path/to/copyresorce.command
set -u
. "$(dirname -- "${BASH_SOURCE[0]}")/lib/checks.sh"

script=${1:?usage: $0 path/to/copyresorce.command}
script=$(cd -- "$(dirname -- "$script")" && pwd)/$(basename -- "$script")


tmp=$(mktemp -d)
trap 'rm -rf -- "$tmp"' EXIT

# Every file gets unique contents so a swapped or truncated copy shows up.
put() {
  mkdir -p -- "$(dirname -- "$1")"
  printf 'fixture:%s\n' "$1" >"$1"
  head -c 3000 /dev/urandom >>"$1"
}

sys="$tmp/System"
lib="$sys/Library"
wanted=(
  "Desktop Pictures/Sunrise.jpg"
  "Desktop Pictures/Big Sur.JPG"
  "Desktop Pictures/-dash.png"
  "Desktop Pictures/it's \"quoted\".heic"
  "Desktop Pictures/Dup/Ping.aiff"
  "Sounds/Ping.aiff"
  "Sounds/Basso.AIF"
  "Components/Core Audio.component/Contents/SharedSupport/SystemSounds/dock/drag to trash.aif"
  "Components/Core Audio.component/Contents/SharedSupport/SystemSounds/telephony/ringback.caf"
)
unwanted=(
  "Desktop Pictures/notes.txt"
  "Sounds/bell.oga"
  "Sounds/jpg"
  "Sounds/Ping.aiff.bak"
)
for f in "${wanted[@]}" "${unwanted[@]}"; do put "$lib/$f"; done
put "$sys/Outside Library.jpg"
put "$tmp/outside/secret.jpg"
ln -s "$tmp/outside/secret.jpg" "$lib/Sounds/Linked.jpg"
ln -s "$tmp/outside" "$lib/Linked Folder.jpg"
mkdir -p -- "$tmp/outside/deep" && put "$tmp/outside/deep/hidden.png"
ln -s "$tmp/outside/deep" "$lib/Desktop Pictures/Deep"

home="$tmp/home"
desk="$tmp/desk"
mkdir -p -- "$home" "$desk"

run() {
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DESKTOP_DIR="$desk" \
    TOOLKIT_SYSTEM_FOLDER="$sys" "$@" bash "$script" </dev/null
}

# Lists every file and link below $tmp except the Desktop's new folders, with
# contents hashed, so any stray write outside them changes the listing.
snapshot() {
  (cd -- "$tmp" && find . -path './desk/Lumichord resources *' -prune -o \
     -type f -print0 | sort -z | xargs -0 -r sha1sum --)
  (cd -- "$tmp" && find . -path './desk/Lumichord resources *' -prune -o \
     \( -type d -o -type l \) -printf '%y %p %l\n' | sort)
}

before=$(snapshot)
out=$(run 2>&1)
status=$?
after=$(snapshot)

check "first run exits 0" test "$status" -eq 0
check "nothing written outside the new folder" test "$before" = "$after"

mapfile -t made < <(find "$desk" -mindepth 1 -maxdepth 1 -name 'Lumichord resources *' | sort)
check "one new folder on the Desktop" test "${#made[@]}" -eq 1
first=${made[0]:-$desk/missing}
check "folder name carries date and time" \
  bash -c '[[ $(basename -- "$1") =~ ^Lumichord\ resources\ [0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{6}$ ]]' _ "$first"

same_tree() {
  local dir=$1 f ok=0
  for f in "${wanted[@]}"; do
    cmp -s -- "$lib/$f" "$dir/$f" || { echo "  missing or different: $f" >&2; ok=1; }
  done
  local count
  count=$(find "$dir" \( -type f -o -type l \) | wc -l)
  [ "$count" -eq "${#wanted[@]}" ] || { echo "  $count files, want ${#wanted[@]}" >&2; ok=1; }
  return $ok
}
check "exactly the listed files copied with paths and contents" same_tree "$first"
check "no symlinks copied" test -z "$(find "$first" -type l)"
check "symlinked folder not followed" test ! -e "$first/Desktop Pictures/Deep"
check "output names each copied file" grep -qF -- "Desktop Pictures/-dash.png" <<<"$out"
check "output mentions skipped symlink" grep -qF -- "Sounds/Linked.jpg" <<<"$out"
check "summary count printed" grep -qF -- "Copied ${#wanted[@]} files" <<<"$out"
check "closing prompt printed" grep -qF -- "Press any key to close." <<<"$out"

# A second run must add a new folder and leave the first untouched.
first_state=$(cd -- "$first" && find . -type f -printf '%p %T@ %s\n' | sort)
sleep 1.1
out2=$(run 2>&1)
status2=$?
mapfile -t made < <(find "$desk" -mindepth 1 -maxdepth 1 -name 'Lumichord resources *' | sort)
check "second run exits 0" test "$status2" -eq 0
check "second run makes a second folder" test "${#made[@]}" -eq 2
check "first folder untouched by second run" \
  test "$first_state" = "$(cd -- "$first" && find . -type f -printf '%p %T@ %s\n' | sort)"
second=""
for d in "${made[@]}"; do [ "$d" = "$first" ] || second=$d; done
check "second folder complete" same_tree "${second:-$desk/missing}"

# Same second: the name gets a " (2)" suffix instead of reusing the folder.
# A fake date pins the timestamp.
bin="$tmp/bin"
mkdir -p -- "$bin"
printf '#!/bin/sh\necho "2001-02-03 040506"\n' >"$bin/date"
chmod +x "$bin/date"
run PATH="$bin:$PATH" >/dev/null 2>&1
run PATH="$bin:$PATH" >/dev/null 2>&1
check "same-second runs get numbered names" \
  test -d "$desk/Lumichord resources 2001-02-03 040506" -a -d "$desk/Lumichord resources 2001-02-03 040506 (2)"
check "numbered folder complete" same_tree "$desk/Lumichord resources 2001-02-03 040506 (2)"

# Library found case-insensitively.
lower="$tmp/lower"
mkdir -p -- "$lower/library/Sounds"
put "$lower/library/Sounds/Tink.aiff"
ldesk="$tmp/ldesk"
env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DESKTOP_DIR="$ldesk" \
  TOOLKIT_SYSTEM_FOLDER="$lower" bash "$script" </dev/null >/dev/null 2>&1
check "lower-case library accepted" test "$(find "$ldesk" -path '*/Sounds/Tink.aiff' | wc -l)" -eq 1

# When xdg-user-dir gives nothing and XDG_DESKTOP_DIR is unset, the Desktop
# is $HOME/Desktop, created when missing.
nobin="$tmp/nobin"
mkdir -p -- "$nobin"
printf '#!/bin/sh\nexit 1\n' >"$nobin/xdg-user-dir"
chmod +x "$nobin/xdg-user-dir"
home2="$tmp/home2"
mkdir -p -- "$home2"
env -u XDG_DESKTOP_DIR HOME="$home2" XDG_CONFIG_HOME="$home2/.config" PATH="$nobin:$PATH" \
  TOOLKIT_SYSTEM_FOLDER="$sys" bash "$script" </dev/null >/dev/null 2>&1
check "falls back to \$HOME/Desktop" \
  test "$(find "$home2/Desktop" -mindepth 1 -maxdepth 1 -name 'Lumichord resources *' 2>/dev/null | wc -l)" -eq 1

# Error paths: non-zero exit, a message, and no folder made.
edesk="$tmp/edesk"
mkdir -p -- "$tmp/empty-system"
err=$(env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DESKTOP_DIR="$edesk" \
  TOOLKIT_SYSTEM_FOLDER="$tmp/empty-system" bash "$script" </dev/null 2>&1)
estatus=$?
check "missing Library exits non-zero" test "$estatus" -ne 0
check "missing Library is reported" grep -qF "System Library folder not found" <<<"$err"
check "missing Library creates nothing" test ! -e "$edesk"

touch "$tmp/plainfile"
err=$(env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DESKTOP_DIR="$tmp/plainfile/Desktop" \
  TOOLKIT_SYSTEM_FOLDER="$sys" bash "$script" </dev/null 2>&1)
estatus=$?
check "unmakeable Desktop exits non-zero" test "$estatus" -ne 0
check "unmakeable Desktop is reported" grep -qF "Cannot create the Desktop folder" <<<"$err"

report
