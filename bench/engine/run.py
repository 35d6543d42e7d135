#!/usr/bin/env python3
"""Runs every benchmark pair: ours (romulet-script) against Lua 5.4.

    bench/engine/run.py BUILD_DIR [--runs N] [--only NAME,...]

For each workload it runs <name>.nut with BUILD_DIR/run/romulet-script and
<name>.lua with lua5.4, checks that both print the same result, and prints
the best processor time (user + system) of N runs of each, the ratio ours/Lua and its target, then
the geometric mean of the ratios. When the reference shell sq3-64 is found
(--reference, default ../shared/tools/squirrel-reference/sq3-64 beside the
repository) it runs the same .nut too, and its time and our time divided by
it are shown alongside. Finally the peak memory (maximum resident set) of the
shell running the cyclic-garbage loop gc_cycles.nut.
"""

import argparse
import math
import os
import resource
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_REFERENCE = os.path.join(HERE, "..", "..", "..", "shared", "tools", "squirrel-reference", "sq3-64")

# Targets: our time divided by Lua 5.4's.
WORKLOADS = [
    ("fib", 3.0), ("loops", 3.5), ("tables", 1.0), ("sort", 0.9),
    ("strings", 1.0), ("strbuild", 1.0), ("methods", 1.4), ("closures", 2.3), ("coroutines", 1.3),
]
GEOMEAN_TARGET = 1.6
# Further workloads, shown for information: no target, not in the mean.
EXTRA = ["intkeys"]


def run_once(cmd):
    """Returns (seconds, stdout, exit status). The seconds are the child's
    processor time (user + system): on a shared, busy machine wall time
    mostly measures the other processes."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    p = subprocess.Popen(cmd, cwd=HERE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = p.communicate()
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    elapsed = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
    if p.returncode != 0:
        sys.stderr.write(err.decode(errors="replace"))
    return elapsed, out.decode(errors="replace").strip(), p.returncode


def best(cmd, runs):
    times, outputs = [], set()
    for _ in range(runs):
        t, out, code = run_once(cmd)
        if code != 0:
            return None, "exit %d" % code
        times.append(t)
        outputs.add(out)
    return min(times), " / ".join(sorted(outputs))


def peak_rss(cmd):
    """Runs cmd once; returns (max resident set in KiB, exit status)."""
    pid = os.fork()
    if pid == 0:
        os.chdir(HERE)
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.execv(cmd[0], cmd)
    _, status, usage = os.wait4(pid, 0)
    return usage.ru_maxrss, os.waitstatus_to_exitcode(status)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--only", default="")
    ap.add_argument("--lua", default="lua5.4")
    ap.add_argument("--reference", default=DEFAULT_REFERENCE,
                    help="reference shell timed alongside (skipped when absent)")
    a = ap.parse_args()
    reference = os.path.abspath(a.reference)
    if not os.access(reference, os.X_OK):
        reference = None

    shell = os.path.join(os.path.abspath(a.build), "run", "romulet-script")
    if not os.access(shell, os.X_OK):
        sys.exit("no romulet-script in %s/run" % a.build)
    only = set(filter(None, a.only.split(",")))

    print("%-11s %9s %9s %7s %7s %9s %7s  %s" % ("workload", "ours s", "lua s", "ratio", "target",
                                                   "sq3-64 s", "/sq3", "result"))
    ratios, mismatches = [], 0

    def row(name, target):
        """Times one workload; returns our/Lua ratio, or None when it failed."""
        nonlocal mismatches
        ours, our_out = best([shell, name + ".nut"], a.runs)
        lua, lua_out = best([a.lua, name + ".lua"], a.runs)
        if ours is None or lua is None:
            print("%-11s failed: ours %s, lua %s" % (name, our_out, lua_out))
            mismatches += 1
            return None
        ref_text = "%9s %7s" % ("-", "-")
        if reference:
            ref, ref_out = best([reference, name + ".nut"], a.runs)
            if ref is None:
                ref_text = "%9s %7s" % ("failed", "-")
            else:
                ref_text = "%9.3f %7.2f" % (ref, ours / ref)
                if ref_out != our_out:
                    ref_text += " (sq3-64 printed %s)" % ref_out
        ratio = ours / lua
        same = our_out == lua_out
        if not same:
            mismatches += 1
        if target is None:
            verdict, target_text = "", "%7s" % "-"
        else:
            verdict, target_text = ("met " if ratio <= target else "MISSED "), "%7.2f" % target
        result = our_out if same else "DIFFERENT: ours %s, lua %s" % (our_out, lua_out)
        print("%-11s %9.3f %9.3f %7.2f %s %s  %s%s" % (name, ours, lua, ratio, target_text, ref_text,
                                                       verdict, result))
        return ratio

    for name, target in WORKLOADS:
        if only and name not in only:
            continue
        ratio = row(name, target)
        if ratio is not None:
            ratios.append(ratio)
    for name in EXTRA:
        if only and name not in only:
            continue
        row(name, None)
    if ratios:
        geo = math.exp(sum(math.log(r) for r in ratios) / len(ratios))
        print("%-11s %9s %9s %7.2f %7.2f  %s" % ("geomean", "", "", geo, GEOMEAN_TARGET,
                                                 "met" if geo <= GEOMEAN_TARGET else "MISSED"))
    if not only or "gc" in only:
        kib, code = peak_rss([shell, "gc_cycles.nut"])
        print("gc_cycles.nut: peak resident memory %.1f MiB (exit %d)" % (kib / 1024.0, code))
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
