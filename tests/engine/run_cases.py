#!/usr/bin/env python3
"""Runs engine cases: Squirrel programs with their expected output inline.

    run_cases.py --shell PATH [--mode run|roundtrip] [--known FILE] DIR_OR_CASE...

Each case is a file <area>/<name>.nut (names starting with "_" are helpers,
not cases). Its expectations, anywhere in the file:

    // expect: <line>          one expected stdout line, in order
    // expect stderr: <line>   one expected stderr line; when a case has any,
                               stderr is compared exactly, else it is ignored
    // expect exit: <n>        expected exit status (default 0)
    // args: a b c             arguments passed after the script name
    // roundtrip: skip <why>   leave the case out of the bytecode round trip

A file <name>.expected, when present, holds the expected stdout verbatim
instead of the expect lines; <name>.expected_stderr likewise for stderr.

Each case runs as `romulet-script <name>.nut` (the bare file name, so error
reports name it that way) in a fresh scratch copy of its folder.

Round trip mode first compiles the case with roundtrip.nut (loadfile, then
writeclosuretofile) into <name>.cnut, then runs `romulet-script <name>.cnut`
and expects the same output. Cases that expect a compile error (exit 254)
are left out.

known_failures.txt lists cases ("area/name reason", or "roundtrip:area/name
reason" for a failure only in round trip mode) that are reported as expected
failures; a listed case that passes is flagged as an unexpected pass (with
--strict it then fails the run). --update-known rewrites that file from the
cases run: failing cases are listed (keeping their reasons), passing ones
dropped; entries for cases that were not run are kept.
"""

import argparse
import concurrent.futures
import difflib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

EXPECT_RE = re.compile(r"//\s*expect( stderr| exit)?:(.*)$")
ARGS_RE = re.compile(r"//\s*args:(.*)$")
SKIP_RT_RE = re.compile(r"//\s*roundtrip:\s*skip\b")


def strip_one_space(text):
    text = text.rstrip("\r")
    return text[1:] if text.startswith(" ") else text


class Case:
    def __init__(self, path):
        self.path = path
        self.folder = os.path.dirname(path)
        self.area = os.path.basename(self.folder)
        self.file = os.path.basename(path)
        self.stem = self.file[:-4]
        self.name = self.area + "/" + self.stem
        self.stdout = []
        self.stderr = None
        self.exit = 0
        self.args = []
        self.skip_roundtrip = False
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            for line in f.read().split("\n"):
                m = EXPECT_RE.search(line)
                if m:
                    kind, text = m.group(1), strip_one_space(m.group(2))
                    if kind is None:
                        self.stdout.append(text)
                    elif kind == " stderr":
                        self.stderr = (self.stderr or []) + [text]
                    else:
                        self.exit = int(text.strip())
                    continue
                m = ARGS_RE.search(line)
                if m:
                    self.args = m.group(1).split()
                if SKIP_RT_RE.search(line):
                    self.skip_roundtrip = True
        base = path[:-4]
        if os.path.exists(base + ".expected"):
            self.stdout = read_lines(base + ".expected")
        if os.path.exists(base + ".expected_stderr"):
            self.stderr = read_lines(base + ".expected_stderr")


def read_lines(path):
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        return split_output(f.read())


def split_output(text):
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def find_cases(targets):
    cases = []
    for t in targets:
        t = os.path.abspath(t)
        if os.path.isdir(t):
            for f in sorted(os.listdir(t)):
                if f.endswith(".nut") and not f.startswith("_"):
                    cases.append(Case(os.path.join(t, f)))
        else:
            cases.append(Case(t))
    return cases


def list_entries(path):
    """The entries of a case list ("name rest of the line"; # comments and
    blank lines skipped) as (name, rest) pairs."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 1)
            yield parts[0], parts[1] if len(parts) > 1 else ""


def read_known(path):
    known = {}
    if path and os.path.exists(path):
        for name, reason in list_entries(path):
            known[name] = reason
    return known


def update_known(path, known, prefix, cases, results):
    entries = dict(known)
    for case, problems in zip(cases, results):
        key = prefix + case.name
        if problems:
            if prefix and case.name in known:
                continue  # already listed as failing in both modes
            entries[key] = known.get(key) or problems[0]
        else:
            entries.pop(key, None)
    header = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            header = [l.rstrip("\n") for l in f if l.startswith("#")]
    with open(path, "w", encoding="utf-8") as f:
        for l in header:
            f.write(l + "\n")
        for key in sorted(entries, key=lambda k: (k.startswith("roundtrip:"), k)):
            f.write(("%s %s" % (key, entries[key])).rstrip() + "\n")


def run(cmd, cwd, timeout):
    try:
        p = subprocess.run(cmd, cwd=cwd, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=timeout)
    except subprocess.TimeoutExpired as e:
        return None, e.stdout or b"", e.stderr or b""
    return p.returncode, p.stdout, p.stderr


def describe_status(code):
    if code is None:
        return "timed out"
    if code < 0:
        try:
            return "killed by %s" % signal.Signals(-code).name
        except ValueError:
            return "killed by signal %d" % -code
    return "exit %d" % code


def decode(b):
    return b.decode("utf-8", errors="backslashreplace")


def diff(label, expected, actual):
    out = difflib.unified_diff(expected, actual, "expected " + label,
                               "actual " + label, lineterm="", n=2)
    return "\n".join("    " + l for l in out)


def first_difference(expected, actual):
    for i in range(max(len(expected), len(actual))):
        e = expected[i] if i < len(expected) else "<nothing>"
        a = actual[i] if i < len(actual) else "<nothing>"
        if e != a:
            return "line %d: expected '%s', got '%s'" % (i + 1, e[:60], a[:60])
    return ""


def summary(case, code, out, err):
    """One line saying how the case failed, for known_failures.txt."""
    actual_out = split_output(decode(out))
    actual_err = split_output(decode(err))
    if code is None or code < 0:
        return describe_status(code)
    if actual_out != case.stdout:
        return "stdout " + first_difference(case.stdout, actual_out)
    if case.stderr is not None and actual_err != case.stderr:
        return "stderr " + first_difference(case.stderr, actual_err)
    if code != case.exit:
        return "exit %d instead of %d" % (code, case.exit)
    return ""


def check(case, code, out, err):
    """Returns a list of problems (empty when the case passed); the first
    entry of a non-empty list is the one-line summary."""
    problems = []
    actual_out = split_output(decode(out))
    actual_err = split_output(decode(err))
    if code is None or code < 0 or code != case.exit:
        problems.append("  status: expected exit %d, got %s" % (case.exit, describe_status(code)))
    if actual_out != case.stdout:
        problems.append("  stdout differs:\n" + diff("stdout", case.stdout, actual_out))
    if case.stderr is not None and actual_err != case.stderr:
        problems.append("  stderr differs:\n" + diff("stderr", case.stderr, actual_err))
    if problems and case.stderr is None and actual_err:
        shown = actual_err[:30]
        problems.append("  stderr was:\n" + "\n".join("    " + l for l in shown))
    if problems:
        problems.insert(0, summary(case, code, out, err))
    return problems


def run_case(case, shell, mode, timeout):
    scratch = tempfile.mkdtemp(prefix="acorn-case-")
    try:
        work = os.path.join(scratch, case.area)
        shutil.copytree(case.folder, work)
        script = case.file
        if mode == "roundtrip":
            compiled = case.stem + ".cnut"
            code, out, err = run([shell, os.path.join(HERE, "roundtrip.nut"), case.file, compiled],
                                 work, timeout)
            if code != 0 or not os.path.exists(os.path.join(work, compiled)):
                return ["compiling to bytecode failed", "  compiling to bytecode failed (%s):\n" % describe_status(code)
                        + "\n".join("    " + l for l in split_output(decode(out + err))[:30])]
            script = compiled
        code, out, err = run([shell, script] + case.args, work, timeout)
        return check(case, code, out, err)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--shell", required=True, help="the romulet-script binary")
    ap.add_argument("--mode", choices=["run", "roundtrip"], default="run")
    ap.add_argument("--known", default=os.path.join(HERE, "known_failures.txt"))
    ap.add_argument("--strict", action="store_true", help="fail on unexpected passes")
    ap.add_argument("--timeout", type=float,
                    default=float(os.environ.get("ROMULET_CASE_TIMEOUT", "120")))
    ap.add_argument("-j", "--jobs", type=int, default=min(4, os.cpu_count() or 1))
    ap.add_argument("-v", "--verbose", action="store_true")
    ap.add_argument("--update-known", action="store_true",
                    help="rewrite the known failures file from this run")
    ap.add_argument("targets", nargs="+")
    a = ap.parse_args()

    shell = os.path.abspath(a.shell)
    cases = find_cases(a.targets)
    known = read_known(a.known)
    if a.mode == "roundtrip":
        skipped = [c for c in cases if c.exit == 254 or c.skip_roundtrip]
        cases = [c for c in cases if c not in skipped]
    else:
        skipped = []

    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        results = list(pool.map(lambda c: run_case(c, shell, a.mode, a.timeout), cases))

    passed = failed = xfail = xpass = 0
    prefix = "roundtrip:" if a.mode == "roundtrip" else ""
    for case, problems in zip(cases, results):
        listed = (prefix + case.name) in known or case.name in known
        own_entry = (prefix + case.name) in known
        if not problems:
            if listed and own_entry:
                xpass += 1
                print("!!!!! UNEXPECTED PASS: %s%s (listed in known_failures.txt: %s) -- remove it from the list"
                      % (prefix, case.name, known[prefix + case.name]))
            else:
                passed += 1
                if a.verbose:
                    print("ok      %s" % case.name)
        elif listed:
            xfail += 1
            reason = known.get(prefix + case.name, known.get(case.name, ""))
            print("xfail   %s%s (%s)" % (prefix, case.name, reason))
            if a.verbose:
                print("\n".join(problems[1:]))
        else:
            failed += 1
            print("FAIL    %s%s" % (prefix, case.name))
            print("\n".join(problems[1:]))
    for c in skipped:
        if a.verbose:
            print("skip    %s" % c.name)
    if a.update_known:
        update_known(a.known, known, prefix, cases, results)
    print("%s passed, %s failed, %s expected failures, %s unexpected passes, %s skipped"
          % (passed, failed, xfail, xpass, len(skipped)))
    if failed or (a.strict and xpass):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
