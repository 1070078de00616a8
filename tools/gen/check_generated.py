"""Regenerate every generated file in memory and fail on any difference from the repository."""
import glob
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import genlib  # noqa: E402


def load(path):
    module_spec = importlib.util.spec_from_file_location(os.path.basename(path)[:-3], path)
    mod = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(mod)
    return mod


def main():
    bad = 0
    count = 0
    for path in sorted(glob.glob(os.path.join(HERE, "gen_*.py"))):
        mod = load(path)
        for rel, text in mod.generate().items():
            count += 1
            full = os.path.join(genlib.REPO, rel)
            try:
                with open(full, newline="") as f:
                    have = f.read()
            except FileNotFoundError:
                have = None
            if have != text:
                bad += 1
                print(f"DIFFERS: {rel} (from {os.path.basename(path)})")
    print(f"{count - bad} passed, {bad} failed")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
