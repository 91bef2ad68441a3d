# A private PulseAudio server for a test: a null sink, reached through its own
# socket only. Source this, then `start_pulse DIR`; it exports PULSE_SERVER and
# PULSE_CLIENTCONFIG (no autospawn) and `stop_pulse` ends it. The server's own
# HOME and XDG_RUNTIME_DIR lie in DIR.
pulse_pid=

# Client settings that never start a server of their own.
no_autospawn() {
  local dir=$1
  mkdir -p "$dir"
  printf 'autospawn = no\n' >"$dir/client.conf"
  export PULSE_CLIENTCONFIG="$dir/client.conf"
}

start_pulse() {
  local dir=$1 i
  mkdir -p "$dir/home" "$dir/runtime"
  chmod 700 "$dir/runtime"
  no_autospawn "$dir"
  env -u DBUS_SESSION_BUS_ADDRESS HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/home/.config" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L "module-null-sink sink_name=null rate=48000" \
    -L "module-native-protocol-unix socket=$dir/runtime/pulse.sock auth-anonymous=1" \
    >"$dir/pulseaudio.log" 2>&1 &
  pulse_pid=$!
  export PULSE_SERVER="unix:$dir/runtime/pulse.sock"
  for i in $(seq 100); do
    pactl info >/dev/null 2>&1 && return 0
    kill -0 "$pulse_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the private PulseAudio server did not start:" >&2
  cat "$dir/pulseaudio.log" >&2
  return 1
}

stop_pulse() {
  if [ -n "$pulse_pid" ] && kill -0 "$pulse_pid" 2>/dev/null; then
    kill "$pulse_pid" 2>/dev/null
    wait "$pulse_pid" 2>/dev/null
  fi
  pulse_pid=
}
