#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: the files it installs, the SONAME, then the tree moved
# elsewhere and the examples built and run against it with find_package(vekvm) and pkg-config.
source "$(dirname "$0")/common.sh"

staged=$work/staged
"$CMAKE" --install "$VEKVM_BUILD" --prefix "$staged" >"$work/install.log"

# Exactly these files: the library with its two links, the header, the CMake package, pkg-config.
lib=$VEKVM_LIBDIR
want=$(sort <<LIST
$lib/cmake/vekvm/vekvmConfig.cmake
$lib/cmake/vekvm/vekvmConfigVersion.cmake
$lib/cmake/vekvm/vekvmTargets-$(tr '[:upper:]' '[:lower:]' <<<"$VEKVM_BUILD_TYPE").cmake
$lib/cmake/vekvm/vekvmTargets.cmake
$lib/libvekvm.so
$lib/libvekvm.so.$VEKVM_ABI
$lib/libvekvm.so.$VEKVM_VERSION
$lib/pkgconfig/vekvm.pc
$VEKVM_INCLUDEDIR/vekvm.h
LIST
)
got=$(cd "$staged" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$got" = "$want" ] || fail "installed files differ:"$'\n'"$(diff <(echo "$want") <(echo "$got"))"
[ "$(readlink "$staged/$lib/libvekvm.so")" = "libvekvm.so.$VEKVM_ABI" ] || fail "libvekvm.so link"
[ "$(readlink "$staged/$lib/libvekvm.so.$VEKVM_ABI")" = "libvekvm.so.$VEKVM_VERSION" ] ||
  fail "libvekvm.so.$VEKVM_ABI link"
"$READELF" -d "$staged/$lib/libvekvm.so.$VEKVM_VERSION" |
  grep -q "Library soname: \[libvekvm.so.$VEKVM_ABI\]" || fail "SONAME is not libvekvm.so.$VEKVM_ABI"
cmp "$staged/$VEKVM_INCLUDEDIR/vekvm.h" "$VEKVM_SOURCE/include/vekvm.h" || fail "installed header"

# Every installed file refers to the others relative to itself: the moved tree must still work.
prefix=$work/prefix
mv "$staged" "$prefix"
examples=$VEKVM_SOURCE/examples

# find_package(vekvm 2018.0): the examples linked to vekvm::vekvm; CMake's build tree RPATH
# finds the library.
"$CMAKE" -S "$here/consumer" -B "$work/cmake" "${toolchain[@]}" -DCMAKE_PREFIX_PATH="$prefix" \
         -DVEKVM_EXAMPLES="$examples" -DVEKVM_EXPECTED_PREFIX="$prefix" >"$work/cmake.log" ||
  fail "consumer configure (see $work/cmake.log)"
"$CMAKE" --build "$work/cmake" >>"$work/cmake.log" || fail "consumer build (see $work/cmake.log)"
expect_output "$here/expected/hello.txt" "$work/cmake/hello"
expect_output "$here/expected/complex.txt" "$work/cmake/complex"

# pkg-config, with the link line the README shows, in strict C99 and C++11.
export PKG_CONFIG_PATH=$prefix/$lib/pkgconfig
[ "$("$VEKVM_PKG_CONFIG" --modversion vekvm)" = "$VEKVM_VERSION" ] || fail "pkg-config --modversion"
read -r -a flags <<<"$("$VEKVM_PKG_CONFIG" --cflags --libs vekvm)"
libdir=$("$VEKVM_PKG_CONFIG" --variable=libdir vekvm)
[ "$(cd "$libdir" && pwd -P)" = "$(cd "$prefix/$lib" && pwd -P)" ] || fail "pkg-config libdir $libdir"
mkdir -p "$work/pc"
strict=(-Wall -Wextra -pedantic -Werror)
"$CC" -std=c99 "${strict[@]}" "$examples/hello.c" -o "$work/pc/hello" "${flags[@]}" \
      -Wl,-rpath,"$libdir" || fail "pkg-config C build"
"$CXX" -std=c++11 "${strict[@]}" "$examples/complex.cpp" -o "$work/pc/complex" "${flags[@]}" \
       -Wl,-rpath,"$libdir" || fail "pkg-config C++ build"
expect_output "$here/expected/hello.txt" "$work/pc/hello"
expect_output "$here/expected/complex.txt" "$work/pc/complex"

# Loaded by file name where the loader looks: Python's ctypes and the C demo's dlopen.
export LD_LIBRARY_PATH=$prefix/$lib
expect_output "$here/expected/numpy_ctypes.txt" "$PYTHON" "$examples/numpy_ctypes.py"
"$VEKVM_DEMO" "libvekvm.so.$VEKVM_ABI" >"$work/demo.log" || fail "demo with libvekvm.so.$VEKVM_ABI"
grep -q "^vekVM " "$work/demo.log" || fail "demo output"
echo "installed package: files, SONAME, find_package, pkg-config, ctypes and dlopen all work"
