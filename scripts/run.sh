#!/usr/bin/env bash
# Installs what is needed, builds Lumichord, lays out a system folder from what
# this machine has, and starts Lumichord on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
./build/tools/make_system_folder/make_system_folder build/System
export TOOLKIT_SYSTEM_FOLDER="${TOOLKIT_SYSTEM_FOLDER:-$PWD/build/System}"
exec ./build/Lumichord.app/Contents/MacOS/Lumichord "$@"
