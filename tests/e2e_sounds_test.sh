#!/usr/bin/env bash
# Lumichord's sound list on a virtual X display. With a private PulseAudio
# server: a double-click on a row plays its sound into the server's null sink,
# whose monitor is recorded (not silence, as long as the sound), while the
# speaker beside the list steps through its four frames and hides again.
# With no audio server at all: the same double-click is silent, the speaker
# still runs, and the program goes on; then a row dragged out for real and
# dropped back on the list has a file manager of the test's own, on its own
# session bus, show the row's file.
# Usage: e2e_sounds_test.sh BUILD_DIR
set -u
here=$(dirname -- "${BASH_SOURCE[0]}")
. "$here/lib/checks.sh"
. "$here/lib/pulse.sh"

build=$(cd -- "${1:?usage: $0 BUILD_DIR}" && pwd)

if [ -z "${E2E_SOUNDS_INNER:-}" ]; then
  E2E_SOUNDS_INNER=1 exec timeout 240 xvfb-run -a -s "-screen 0 1280x900x24" bash "$0" "$build"
fi

app="$build/Lumichord.app/Contents/MacOS/Lumichord"
artifacts="$build/test-artifacts/e2e_sounds"
rm -rf "$artifacts"
mkdir -p "$artifacts"

tmp=$(mktemp -d)
pid=
recorder=
cleanup() {
  for p in "$pid" "$recorder"; do
    if [ -n "$p" ] && kill -0 "$p" 2>/dev/null; then kill "$p" 2>/dev/null; fi
  done
  stop_pulse
  [ -n "${service:-}" ] && kill "$service" 2>/dev/null
  [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null
  rm -rf -- "$tmp"
}
trap cleanup EXIT

py=/usr/bin/python3
sounds="$tmp/System/Library/Sounds"
mkdir -p "$sounds" "$tmp/home" "$tmp/config" "$tmp/runtime"
chmod 700 "$tmp/runtime"

# A 440 Hz tone of SECONDS at half scale, 44.1 kHz stereo, as AIFF.
tone() {
  "$py" -W ignore -c '
import aifc, math, struct, sys
path, seconds = sys.argv[1], float(sys.argv[2])
f = aifc.open(path, "wb")
f.setnchannels(2); f.setsampwidth(2); f.setframerate(44100)
n = int(seconds * 44100)
frames = bytearray()
for i in range(n):
    v = int(16384 * math.sin(2 * math.pi * 440 * i / 44100))
    frames += struct.pack(">hh", v, v)
f.writeframes(bytes(frames)); f.close()' "$1" "$2"
}
tone "$sounds/Basso.aiff" 1.0
tone "$sounds/Glass.aiff" 0.5

# Starts Lumichord with the given audio settings and finds its content area.
start_lumichord() {
  local log=$1
  shift
  env -i "${sanitizer_env[@]}" PATH="$PATH" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" \
    XDG_RUNTIME_DIR="$tmp/runtime" GSETTINGS_BACKEND=memory TOOLKIT_SYSTEM_FOLDER="$tmp/System" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/no-bus" LANG=C.UTF-8 "$@" \
    "$app" >"$log" 2>&1 &
  pid=$!
  win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lumichord$' 2>/dev/null | head -1)
  [ -n "$win" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$win")"
  cx=$X
  cy=$((Y + HEIGHT - 500))
  sleep 0.5 # let the first paint settle before the speaker is watched
}

# Double-clicks the first row of the sound list (844,44 in the content area)
# while the speaker canvas (815,3, 22 x 36) is watched; the states it passes
# through go to DIR/states.
double_click_and_watch() {
  local dir=$1
  "$py" "$here/support/watch_region.py" $((cx + 815)) $((cy + 3)) 22 36 2.5 "$dir" >"$dir.states" &
  local watcher=$!
  sleep 0.3
  # From outside the window, so that the pointer enters it as a user's would.
  xdotool mousemove --sync 5 5 mousemove --sync $((cx + 870)) $((cy + 52)) click --repeat 2 --delay 60 1
  wait "$watcher"
}

# The speaker's frames as watched: ink counts of successive states against
# the first (Speaker0, a faint wave), merged where one frame showed in two
# samples. They must rise through three growing sound-wave frames, then the
# canvas hides: the faint first wave is gone too.
frames_ok() {
  "$py" - "$1" <<'EOF'
import sys
inks = [int(line.split()[1]) for line in open(sys.argv[1]) if line.strip()]
seq = []
for v in inks:
    if not seq or abs(v - seq[-1]) > 3:
        seq.append(v)
print("speaker states (ink):", seq, file=sys.stderr)
ok = len(seq) == 5 and seq[0] == 0 and 0 < seq[1] < seq[2] < seq[3] and 0 < seq[4] < seq[1]
sys.exit(0 if ok else 1)
EOF
}

quit_lumichord() {
  xdotool windowfocus --sync "$win" 2>/dev/null
  xdotool key --clearmodifiers ctrl+q
  status=timeout
  for i in $(seq 50); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      status=$?
      pid=
      break
    fi
    sleep 0.2
  done
  [ "$status" = 0 ]
}

# ---------------------------------------------------------------- with a server

start_pulse "$tmp/pulse" || { report; exit 1; }
parecord --latency-msec=20 --device=null.monitor --raw --format=s16le --rate=44100 --channels=2 "$artifacts/recording.raw" &
recorder=$!

check "the window appears (audio server)" start_lumichord "$artifacts/lumichord.log" \
  PULSE_SERVER="$PULSE_SERVER" PULSE_CLIENTCONFIG="$PULSE_CLIENTCONFIG"
import -window root "$artifacts/before.png"
double_click_and_watch "$artifacts/speaker"
import -window root "$artifacts/after.png"
sleep 0.5
kill "$recorder" 2>/dev/null
wait "$recorder" 2>/dev/null
recorder=

check "the speaker steps through its frames and hides again" frames_ok "$artifacts/speaker.states"
for f in "$artifacts"/speaker/state*.ppm; do convert "$f" -scale 400% "${f%.ppm}.png" 2>/dev/null; done

# The recording holds the tone, and for as long as the sound lasts. The
# monitor records only while the sink runs, and may join up to about 150 ms
# after the sound began; the end must all be there.
check "the double-clicked sound reaches the audio server, for its length" "$py" - "$artifacts/recording.raw" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
samples = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
loud = [i for i, v in enumerate(samples) if abs(v) > 2000]
if not loud:
    print("the recording is silence (%d samples)" % len(samples), file=sys.stderr)
    sys.exit(1)
seconds = (loud[-1] - loud[0]) / 2 / 44100
peak = max(abs(v) for v in samples)
print("heard %.3f s, peak %d" % (seconds, peak), file=sys.stderr)
sys.exit(0 if 0.8 <= seconds <= 1.1 and peak > 8000 else 1)
EOF
check "Ctrl+Q quits with status 0 (audio server)" quit_lumichord
check "nothing unhandled was reported (audio server)" bash -c "! grep -q 'An unhandled' '$artifacts/lumichord.log'"
stop_pulse

# ---------------------------------------------------------------- without one

# This run has a session bus of its own, with a stand-in file manager on it.
bus_address=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=3 \
  --address="unix:path=$tmp/bus" 3>"$tmp/bus.pid")
bus_pid=$(cat "$tmp/bus.pid")
DBUS_SESSION_BUS_ADDRESS="$bus_address" "$py" "$here/support/file_manager_service.py" "$tmp/file-manager.log" &
service=$!
for i in $(seq 50); do
  DBUS_SESSION_BUS_ADDRESS="$bus_address" gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.FileManager1 2>/dev/null | grep -q true && break
  sleep 0.1
done

no_autospawn "$tmp/none"
check "the window appears (no audio server)" start_lumichord "$artifacts/lumichord-silent.log" \
  PULSE_SERVER="unix:$tmp/nothing-listens-here" PULSE_CLIENTCONFIG="$PULSE_CLIENTCONFIG" \
  DBUS_SESSION_BUS_ADDRESS="$bus_address"
double_click_and_watch "$artifacts/speaker-silent"
import -window root "$artifacts/after-silent.png"
check "without a server the speaker still runs" frames_ok "$artifacts/speaker-silent.states"
check "the program goes on after the silent double-click" kill -0 "$pid"
xdotool mousemove --sync $((cx + 870)) $((cy + 52)) click --repeat 2 --delay 60 1
sleep 0.3

# A real drag of the selected row (Basso.aiff, a file of Library/Sounds) and
# its drop back on the list: the drop is a file whose name ends in "aiff", so
# the file manager is asked to show the row's file.
xdotool mousemove --sync $((cx + 870)) $((cy + 52)) mousedown 1
for dy in 5 10 20 40 80 120 160; do
  xdotool mousemove --sync $((cx + 870)) $((cy + 52 + dy))
  sleep 0.05
done
sleep 0.2
xdotool mouseup 1
shown=false
for i in $(seq 25); do
  grep -qF "ShowItems file://$sounds/Basso.aiff" "$tmp/file-manager.log" 2>/dev/null && { shown=true; break; }
  sleep 0.2
done
check "a row dragged out as its file and dropped on the list has the file manager show it" $shown
check "Ctrl+Q quits with status 0 (no audio server)" quit_lumichord
check "nothing unhandled was reported (no audio server)" bash -c "! grep -q 'An unhandled' '$artifacts/lumichord-silent.log'"

report
