#!/usr/bin/env bash
# A configure on a machine with a compiler and CMake alone (every other dependency hidden: the
# find_* calls ignore /, /usr, /usr/local and their bin directories; a Python elsewhere on PATH
# is turned off): the library alone with one note naming what is skipped and the packages that
# bring it; with -DVEKVM_TESTS=ON an error instead.
source "$(dirname "$0")/common.sh"

hide=(-DCMAKE_IGNORE_PREFIX_PATH="/;/usr;/usr/local"
      -DCMAKE_IGNORE_PATH="/bin;/sbin;/usr/bin;/usr/sbin;/usr/local/bin;/usr/local/sbin"
      -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON)
"$CMAKE" -S "$VEKVM_SOURCE" -B "$work/auto" "${toolchain[@]}" "${hide[@]}" >"$work/auto.log" 2>&1 ||
  fail "plain configure failed: $(cat "$work/auto.log")"
grep -q "^  the test suite: needs GoogleTest (libgtest-dev), .*pkg-config (pkgconf)" "$work/auto.log" ||
  fail "no note about the skipped tests: $(cat "$work/auto.log")"
grep -qi "warning" "$work/auto.log" && fail "plain configure warned: $(cat "$work/auto.log")"
grep -q "vekvm_test_support" "$work/auto/build.ninja" "$work/auto/Makefile" 2>/dev/null &&
  fail "tests are built without their dependencies"

if "$CMAKE" -S "$VEKVM_SOURCE" -B "$work/on" "${toolchain[@]}" "${hide[@]}" -DVEKVM_TESTS=ON \
            >"$work/on.log" 2>&1; then
  fail "-DVEKVM_TESTS=ON configured without the test dependencies"
fi
grep -q "VEKVM_TESTS=ON, but the test suite needs" "$work/on.log" ||
  fail "-DVEKVM_TESTS=ON failed without naming the dependencies: $(cat "$work/on.log")"
echo "configure: the library alone with a note; VEKVM_TESTS=ON an error"
