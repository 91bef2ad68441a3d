#!/usr/bin/env bash
# Installs what is needed, builds Lumichord, lays out a system folder from what
# this machine has, and starts Lumichord on it.
set -euo pipefail
cd "$(dirname "$0")/.."

# Lumichord opens windows: without a display, say so before installing and
# building for nothing. Platforms that need no display (offscreen, vnc) may go on.
case "${QT_QPA_PLATFORM:-xcb}" in
  xcb*|wayland*)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "Lumichord needs a desktop session: no display is set (DISPLAY or WAYLAND_DISPLAY). To try it without one: bash scripts/setup.sh && xvfb-run -a bash scripts/run.sh" >&2
      exit 1
    fi
    ;;
esac

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
./build/tools/make_system_folder/make_system_folder build/System
export TOOLKIT_SYSTEM_FOLDER="${TOOLKIT_SYSTEM_FOLDER:-$PWD/build/System}"
exec ./build/Lumichord.app/Contents/MacOS/Lumichord "$@"
