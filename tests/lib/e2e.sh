# Shared by the end-to-end tests: a virtual X display, starting Lumichord and
# quitting it. Source after checks.sh.

# Re-runs the calling script inside its own virtual display, once.
# A random first display number keeps parallel runs from racing for the same one.
inside_xvfb() { # script, its arguments
  if [ -z "${E2E_INSIDE_XVFB:-}" ]; then
    exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x900x24" env E2E_INSIDE_XVFB=1 bash "$@"
  fi
}

# A fresh home, XDG folders and an empty system folder; no session bus and no
# desktop settings, so nothing of the machine's own is read or changed.
sandbox() { # folder
  local root=$1
  mkdir -p "$root/home" "$root/System" "$root/runtime"
  chmod 700 "$root/runtime"
  export HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_DATA_HOME="$root/home/.local/share"
  export XDG_CACHE_HOME="$root/home/.cache" XDG_RUNTIME_DIR="$root/runtime"
  export TOOLKIT_SYSTEM_FOLDER="$root/System" GSETTINGS_BACKEND=memory
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/no-bus" QT_QPA_PLATFORM=xcb
  unset XDG_CURRENT_DESKTOP XDG_PICTURES_DIR WAYLAND_DISPLAY SESSION_MANAGER
}

wait_for() { # seconds, then a command; polls until it succeeds
  local tries=$(($1 * 10))
  shift
  while [ "$tries" -gt 0 ]; do
    "$@" && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

start() { # executable, log prefix[, window title, Lumichord by default]; sets app_pid and wid
  "$1" >"$2.out" 2>"$2.err" &
  app_pid=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^${3:-Lumichord}\$" 2>/dev/null | head -n 1)
}

focus() {
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" 2>/dev/null
}

running() { kill -0 "$app_pid" 2>/dev/null; }
not_running() { ! running; }

# Sends Ctrl+Q and checks the program ends with status 0.
quit_and_check() { # label
  focus
  xdotool key --clearmodifiers ctrl+q
  if wait_for 10 not_running; then
    wait "$app_pid"
    local status=$?
    app_pid=""
    check "$1: Ctrl+Q ends the program with status 0 (was $status)" test "$status" -eq 0
  else
    check "$1: Ctrl+Q ends the program within 10 s" false
  fi
}
