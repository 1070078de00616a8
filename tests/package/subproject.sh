#!/usr/bin/env bash
# A parent project that takes vekVM with add_subdirectory (from a directory of its own, so that
# every path vekVM names must be relative to its own source and build directories), builds the C
# example against vekvm::vekvm and runs it.
source "$(dirname "$0")/common.sh"

# One backend is enough to see the library build and link; it halves the compile time.
"$CMAKE" -S "$here/parent" -B "$work" "${toolchain[@]}" -DVEKVM_SOURCE="$VEKVM_SOURCE" \
         -DVEKVM_EXAMPLES="$VEKVM_SOURCE/examples" -DVEKVM_SIMD=generic >"$work/configure.log" 2>&1 ||
  fail "parent configure: $(cat "$work/configure.log")"
if grep -qi "warning\|vekVM: builds the library" "$work/configure.log"; then
  fail "parent configure printed a warning or vekVM's note: $(cat "$work/configure.log")"
fi
"$CMAKE" --build "$work" --target hello -j "${JOBS:-4}" >"$work/build.log" 2>&1 ||
  fail "parent build: $(tail -50 "$work/build.log")"
expect_output "$here/expected/hello.txt" "$work/hello"
echo "add_subdirectory: the library builds and links in a parent project, alone"
