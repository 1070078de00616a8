"""Writes the module-definition file of vekvm.dll: the library's exports, exactly the built
names of the export list (the names include/vekvm.h declares), in byte order.

    python3 windows/write_def.py OUTPUT.def
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tools", "gen"))
import gen_header  # noqa: E402


def main(out):
    names = sorted([n for n, _ in gen_header.exported_functions()] + ["vekvmGetLibVersion"],
                   key=lambda s: s.encode())
    text = "LIBRARY vekvm.dll\nEXPORTS\n" + "".join(f"  {n}\n" for n in names)
    old = None
    if os.path.exists(out):
        with open(out) as f:
            old = f.read()
    if old != text:  # unchanged contents keep the timestamp: no relink
        with open(out, "w", newline="\n") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
