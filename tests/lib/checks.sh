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
