# Shared by the shell tests: count checks and end with "N passed, N failed".
passed=0
failed=0

# check DESCRIPTION COMMAND...: the check holds when the command succeeds.
check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $what"
  else
    failed=$((failed + 1))
    echo "FAIL: $what" >&2
  fi
}

# Prints the tally; succeeds only when every check held and at least one ran.
report() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
}

# The sanitizer settings of the build under test, kept for programs that a test
# starts with a clean environment (env -i "${sanitizer_env[@]}" ...), so that
# the suppressions of system libraries' leaks still apply there.
sanitizer_env=()
for _v in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
  if [ -n "${!_v:-}" ]; then sanitizer_env+=("$_v=${!_v}"); fi
done
unset _v
