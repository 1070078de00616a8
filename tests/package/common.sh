# Shared by the package tests: the work directory, configure flags for the toolchain of the
# enclosing build, and an output check.
set -euo pipefail
work=$1
rm -rf "$work"
mkdir -p "$work"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
toolchain=(-G "$GENERATOR" -DCMAKE_MAKE_PROGRAM="$MAKE_PROGRAM" -DCMAKE_C_COMPILER="$CC"
           -DCMAKE_CXX_COMPILER="$CXX")

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# expect_output <expected file> <command...>: runs the command and compares what it prints.
expect_output() {
  local want=$1
  shift
  local got
  got=$("$@") || fail "$* exited with $?"
  diff -u "$want" <(printf '%s\n' "$got") || fail "$* printed something else than $want"
}
