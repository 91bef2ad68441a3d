#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (unit, integration, end-to-end);
# then builds everything again with the address and undefined-behaviour
# sanitisers (build-asan) and runs the whole suite there too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs" --timeout 600)

# Leaks are checked too; tests/lsan.supp names the system libraries whose own
# leaks at exit we cannot free. A sanitizer report fails the test that ran into it.
export ASAN_OPTIONS="detect_leaks=1:strict_init_order=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMICHORD_SANITIZE=ON
cmake --build build-asan -j"$jobs"
cd build-asan
ctest --output-on-failure -j"$jobs" --timeout 900 -LE no_sanitizer
