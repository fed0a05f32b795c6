# shellcheck shell=bash
# Reading a guest console that startup.nsh divided into "=== NAME" sections,
# each ending in an "rc STATUS" line, and judging a boot by it. Sourced by
# the tool's firmware tests.

# console_block FILE NAME: the lines of section NAME, as they stand.
console_block() {
  awk -v name="=== $2" '$0 == name { on = 1; next } /^=== / { on = 0 } on' "$1"
}
# console_output FILE NAME: the command's output, less its rc line and
# trailing blanks.
console_output() { console_block "$1" "$2" | sed '$d' | sed 's/[[:space:]]*$//'; }
# console_rc FILE NAME: the command's status.
console_rc() { console_block "$1" "$2" | tail -n1 | sed -n 's/^rc //p'; }

# boot_problems RC CONSOLE LAUNCHER_ERR: adds to the caller's problems array
# what the boot itself got wrong.
boot_problems() {
  if [[ $1 -ne 0 ]]; then
    problems+=("the boot failed (status $1): $(cat "$3")")
  elif ! grep -qx '=== end' "$2"; then
    problems+=("startup.nsh did not run to its end")
  fi
}

# verdict CONSOLE NAME SUMMARY: with problems, prints the console and each
# problem and exits 1 ("NAME FAILED"); else prints "NAME passed SUMMARY",
# the console too where TOOL_TEST_SHOW=1.
verdict() {
  if [[ ${#problems[@]} -ne 0 ]]; then
    cat "$1"
    printf 'FAIL %s\n' "${problems[@]}" >&2
    echo "$2 FAILED" >&2
    exit 1
  fi
  [[ ${TOOL_TEST_SHOW:-0} == 1 ]] && cat "$1"
  echo "$2 passed${3:+ $3}"
}
