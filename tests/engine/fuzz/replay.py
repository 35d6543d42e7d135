#!/usr/bin/env python3
"""Replays every saved fuzz input: replay.py REPLAY_BINARY REGRESSIONS_DIR KNOWN_FILE

Each file under REGRESSIONS_DIR/source/ and REGRESSIONS_DIR/bytecode/ (but
README) runs in its own process through the replay binary. An input listed in
KNOWN_FILE as "fuzz:<kind>/<file> reason" may still crash (expected failure);
a listed input that no longer crashes is flagged as an unexpected pass.
"""

import os
import signal
import subprocess
import sys


def main():
    binary, root, known_file = sys.argv[1:4]
    known = set()
    if os.path.exists(known_file):
        with open(known_file, encoding="utf-8") as f:
            for line in f:
                if line.startswith("fuzz:"):
                    known.add(line.split()[0][len("fuzz:"):])
    passed = failed = xfail = xpass = 0
    for kind in ("source", "bytecode"):
        folder = os.path.join(root, kind)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            if name == "README":
                continue
            key = kind + "/" + name
            try:
                p = subprocess.run([binary, kind, os.path.join(folder, name)],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
                code, out = p.returncode, p.stdout.decode(errors="replace")
            except subprocess.TimeoutExpired:
                code, out = None, "timed out"
            ok = code == 0
            if ok and key in known:
                xpass += 1
                print("!!!!! UNEXPECTED PASS: fuzz:%s -- remove it from known_failures.txt" % key)
            elif ok:
                passed += 1
            elif key in known:
                xfail += 1
                print("xfail   fuzz:%s" % key)
            else:
                failed += 1
                what = "timed out" if code is None else (
                    "killed by signal %d" % -code if code < 0 else "exit %d" % code)
                print("FAIL    fuzz:%s (%s)" % (key, what))
                print("\n".join("    " + l for l in out.splitlines()[:40]))
    print("%d passed, %d failed, %d expected failures, %d unexpected passes"
          % (passed, failed, xfail, xpass))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
