#!/usr/bin/env bash
# Runs a command with a private PulseAudio server as its audio output, or with
# none at all (--none: a server address where nothing listens, no autospawn).
# Usage: with_pulse.sh [--none] COMMAND...
set -u
. "$(dirname -- "${BASH_SOURCE[0]}")/lib/pulse.sh"
tmp=$(mktemp -d)
trap 'stop_pulse; rm -rf -- "$tmp"' EXIT
if [ "${1:-}" = --none ]; then
  shift
  no_autospawn "$tmp"
  export PULSE_SERVER="unix:$tmp/nothing-listens-here"
else
  start_pulse "$tmp" || exit 1
fi
"$@"
