#!/usr/bin/env bash
# Copies the desktop pictures and sounds that ship below the system Library
# folder into a new folder on the user's Desktop, keeping their sub-paths.
# Opened in a terminal from Lumichord's toolbar; waits for a key at the end so
# the window stays readable.

extensions=(jpg png heic aif aiff caf)

# Keep the window open on every exit path, but never block a non-interactive run.
finish() {
  local status=$1
  echo
  echo "何かキーを押すと閉じます。 / Press any key to close."
  if [ -t 0 ]; then
    read -n 1 -s -r
  fi
  exit "$status"
}

fail() {
  printf '%s\n' "$@" >&2
  finish 1
}

system=${TOOLKIT_SYSTEM_FOLDER:-/System}
# find has no "--": a relative path starting with "-" would be read as a predicate.
case $system in
  /*) ;;
  *) system="./$system" ;;
esac

library="$system/Library"
if [ ! -d "$library" ]; then
  library=""
  if [ -d "$system" ]; then
    library=$(find "$system" -mindepth 1 -maxdepth 1 -type d -iname library -print -quit 2>/dev/null)
  fi
  [ -n "$library" ] || fail "システムの Library フォルダが見つかりません: $system/Library" \
                            "System Library folder not found: $system/Library"
fi

desktop=""
if command -v xdg-user-dir >/dev/null 2>&1; then
  desktop=$(xdg-user-dir DESKTOP 2>/dev/null)
fi
[ -n "$desktop" ] || desktop=${XDG_DESKTOP_DIR:-}
[ -n "$desktop" ] || desktop="$HOME/Desktop"
mkdir -p -- "$desktop" 2>/dev/null && [ -d "$desktop" ] && [ -w "$desktop" ] ||
  fail "デスクトップフォルダを作成できません: $desktop" \
       "Cannot create the Desktop folder: $desktop"

# Plain mkdir on the last component, so an existing folder is never reused.
base="$desktop/Lumichord resources $(date '+%Y-%m-%d %H%M%S')"
dest=$base
n=1
until mkdir -- "$dest" 2>/dev/null; do
  n=$((n + 1))
  if [ ! -e "$dest" ] || [ "$n" -gt 1000 ]; then
    fail "フォルダを作成できません: $dest" "Cannot create folder: $dest"
  fi
  dest="$base ($n)"
done

match=()
for ext in "${extensions[@]}"; do
  [ ${#match[@]} -eq 0 ] || match+=(-o)
  match+=(-iname "*.$ext")
done

echo "コピー元 / From: $library"
echo "コピー先 / To:   $dest"
echo

copied=0
skipped=0
failed=0
# -P (the default) keeps find from following symlinks out of Library; %P gives
# the path relative to the starting point.
while IFS= read -r -d '' rel; do
  src="$library/$rel"
  target="$dest/$rel"
  if [ -L "$src" ]; then
    echo "スキップ (シンボリックリンク) / skipped (symlink): $rel"
    skipped=$((skipped + 1))
    continue
  fi
  if [ -e "$target" ] || [ -L "$target" ]; then
    echo "スキップ (同名のファイルあり) / skipped (already exists): $rel"
    skipped=$((skipped + 1))
    continue
  fi
  if mkdir -p -- "${target%/*}" && cp -n --preserve=timestamps -- "$src" "$target"; then
    echo "$rel"
    copied=$((copied + 1))
  else
    echo "失敗 / failed: $rel" >&2
    failed=$((failed + 1))
  fi
done < <(find "$library/" \( -type f -o -type l \) \( "${match[@]}" \) -printf '%P\0' | sort -z)

echo
echo "$copied 個のファイルをコピーしました。 / Copied $copied files."
[ "$skipped" -eq 0 ] || echo "$skipped 個をスキップしました。 / Skipped $skipped."
if [ "$failed" -ne 0 ]; then
  echo "$failed 個をコピーできませんでした。 / Failed to copy $failed." >&2
  finish 1
fi
finish 0
