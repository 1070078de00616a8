#!/usr/bin/env python3
"""Static stack depth of every export, from GCC's per-function stack usage and call graph.

Compiles the library's sources for one backend with -fstack-usage -fcallgraph-info=su into a
scratch directory (the library itself is not built), then follows the call graph from each
exported function and adds up the frames along its deepest path. That is the depth a call can
reach apart from the caller's own frame (a signal handler adds the kernel's signal frame, some
3 KB on AVX-512 machines). The AVX-512 backend compiles on any machine, so this measures it where
it cannot run.

  tools/stack/static_depth.py [--backend=avx512|avx2|generic] [--top=N] [--limit=BYTES] [--keep=DIR [--reuse]]

With --limit the exit status is 1 when an export can exceed BYTES. Indirect calls and dynamic
frames that GCC cannot bound are reported beside the figures.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
FLAGS = {
    "avx512": ["-mavx512f", "-mavx512cd", "-mavx512dq", "-mavx512bw", "-mavx512vl", "-mavx2",
               "-mfma", "-mbmi2", "-DVEKVM_SIMD_AVX512=1"],
    "avx2": ["-mavx2", "-mfma", "-mbmi2", "--param=max-inline-insns-single=1200",
             "--param=max-inline-insns-auto=200", "--param=large-function-growth=400",
             "-mtune-ctrl=avx256_move_by_pieces", "-DVEKVM_SIMD_AVX2=1"],
    "generic": ["-mavx2", "-mfma", "-DVEKVM_SIMD_GENERIC=1"],
}
COMMON = ["-std=c++20", "-O2", "-ffp-contract=off", "-frounding-math", "-fsignaling-nans",
          "-fno-fast-math", "-fno-tree-vectorize", "-fno-exceptions", "-fno-rtti",
          "-fvisibility=hidden", "-fvisibility-inlines-hidden", "-fPIC", "-Wno-psabi",
          "-fstack-usage", "-fcallgraph-info=su"]

NODE = re.compile(r'node: \{ title: "([^"]*)" label: "(.*?)" \}')
EDGE = re.compile(r'edge: \{ sourcename: "([^"]*)" targetname: "([^"]*)"')
SIZE = re.compile(r'\\n(\d+) bytes \(([a-z,]+)\)$')


def compile_all(backend, out, jobs):
    gen = os.path.join(out, "generated")
    os.makedirs(gen, exist_ok=True)
    # The build identity header only needs to exist with plausible values.
    with open(os.path.join(ROOT, "src/frame/build_info.h.in")) as f:
        text = f.read()
    for k, v in {"VEKVM_BUILD_NUMBER": "0", "VEKVM_BUILD_DATE": "Jan  1 2000",
                 "PROJECT_VERSION_MAJOR": "0", "PROJECT_VERSION_MINOR": "0",
                 "PROJECT_VERSION_PATCH": "0"}.items():
        text = text.replace("@%s@" % k, v)
    text = re.sub(r"@[A-Za-z_]+@", "0", text)
    with open(os.path.join(gen, "build_info.h"), "w") as f:
        f.write(text)
    sources = []
    for d, _, files in os.walk(os.path.join(ROOT, "src")):
        sources += [os.path.join(d, n) for n in files if n.endswith(".cpp")]
    inc = ["-I" + os.path.join(ROOT, "include"), "-I" + os.path.join(ROOT, "src"), "-I" + gen]

    def one(src):
        obj = os.path.join(out, os.path.relpath(src, ROOT).replace("/", "_")[:-4] + ".o")
        r = subprocess.run(["g++"] + COMMON + FLAGS[backend] + inc + ["-c", src, "-o", obj],
                           cwd=out, capture_output=True, text=True)
        return src, r.returncode, r.stderr

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for src, rc, err in pool.map(one, sources):
            if rc != 0:
                sys.exit("compiling %s failed:\n%s" % (src, err))


def load_graph(out):
    frame, kind, label, calls = {}, {}, {}, {}
    for name in os.listdir(out):
        if not name.endswith(".ci"):
            continue
        with open(os.path.join(out, name)) as f:
            text = f.read()
        for title, lab in NODE.findall(text):
            m = SIZE.search(lab)
            if m:  # a defined function (inline copies in several units: the largest frame)
                if int(m.group(1)) >= frame.get(title, -1):
                    frame[title], kind[title] = int(m.group(1)), m.group(2)
                label[title] = lab.split("\\n")[0]
            else:
                label.setdefault(title, lab.split("\\n")[0])
        for src, dst in EDGE.findall(text):
            calls.setdefault(src, set()).add(dst)
    return frame, kind, label, calls


def short_names(titles):
    """Readable names: demangled, namespaces and parameter lists dropped."""
    mangled = [t.rsplit(":", 1)[-1] for t in titles]
    r = subprocess.run(["c++filt"], input="\n".join(mangled), capture_output=True, text=True)
    names = r.stdout.split("\n") if r.returncode == 0 else mangled
    out = {}
    for t, n in zip(titles, names):
        n = re.sub(r"vekvm::|\(anonymous namespace\)::|frame_detail::|std::", "", n)
        n = re.sub(r"\.constprop\.\d+|\.isra\.\d+|\.part\.\d+", "", n)
        depth, cut = 0, len(n)
        for i, c in enumerate(n):  # drop the parameter list (the first '(' outside templates)
            depth += c == "<"
            depth -= c == ">"
            if c == "(" and depth == 0 and i > 0:
                cut = i
                break
        out[t] = n[:cut]
    return out


def deepest(frame, calls):
    memo, onpath, notes = {}, set(), set()

    def go(f):
        if f in memo:
            return memo[f]
        if f in onpath:
            notes.add("recursion through " + f)
            return (0, [])
        onpath.add(f)
        best = (0, [])
        for g in calls.get(f, ()):
            if g not in frame and g not in calls:
                if "indirect" in g:
                    notes.add("indirect call in " + f)
                continue  # the standard library, intrinsics that became instructions
            d = go(g)
            if d[0] > best[0]:
                best = d
        onpath.discard(f)
        memo[f] = (frame.get(f, 0) + best[0], [f] + best[1])
        return memo[f]

    return go, notes


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--backend", default="avx512", choices=sorted(FLAGS))
    ap.add_argument("--top", type=int, default=15)
    ap.add_argument("--limit", type=int, default=0)
    ap.add_argument("--keep", default="")
    ap.add_argument("--jobs", type=int, default=8)
    ap.add_argument("--reuse", action="store_true", help="read the call graphs already in --keep")
    a = ap.parse_args()
    out = a.keep or tempfile.mkdtemp(prefix="vekvm-stack-")
    os.makedirs(out, exist_ok=True)
    if not a.reuse:
        compile_all(a.backend, out, a.jobs)
    frame, kind, label, calls = load_graph(out)
    go, notes = deepest(frame, calls)
    exports = sorted(t for t in set(frame) | set(calls) if t.startswith("veks") or t == "vekvmGetLibVersion")
    rows = sorted(((go(e)[0], e) for e in exports), reverse=True)
    print("static stack depth of the %s backend, %d exports (deepest path, frames in bytes):" % (a.backend, len(rows)))
    shown = rows[: a.top]
    names = short_names(sorted({f for _, e in shown for f in go(e)[1]}))
    for depth, e in shown:
        print("  %-24s %6d" % (e, depth))
        for f in go(e)[1]:
            if frame.get(f, 0) >= 64:
                print("      %6d  %s" % (frame[f], names.get(f, f)))
    for n in sorted(notes):
        print("  note:", n)
    unbounded = sorted(f for f, k in kind.items() if k == "dynamic")
    for f in unbounded:
        print("  note: unbounded dynamic frame in", label.get(f, f))
    if a.limit and rows and rows[0][0] > a.limit:
        print("%d exports can use more than %d bytes" % (sum(d > a.limit for d, _ in rows), a.limit))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
