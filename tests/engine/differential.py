#!/usr/bin/env python3
"""Runs programs on romulet-script and on a reference Squirrel shell and
reports where they behave differently.

    differential.py --shell PATH [--refs DIR] [--generated N] [--seed S]
                    [--accepted FILE] [-v] [DIR_OR_CASE...]

Two sets of programs:
  - the conformance cases given (folders or files; see README.md). A case in
    legacy22/ runs on sq2-32, every other case on sq3-32.
  - N generated programs (random expressions over integers, strings and
    tables, and random statements from a small grammar), all from one seed,
    so a run is reproducible: the same --seed and --generated give the same
    programs. They run on sq3-32.

Both shells run the same file in a scratch copy of its folder; the outcome
compared is standard output, standard error and how the program ended (ran
to the end, runtime error, compile error), after the shells' own
conventions are taken out (see normalise_reference). A difference is
reported unless differential_accepted.txt lists the case with a reason; a
listed case that agrees is pointed out so its entry can go.

Without the reference folder (a clone without ../shared) the run is skipped:
exit status 77, which ctest takes as "skipped".
"""

import argparse
import concurrent.futures
import fnmatch
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import run_cases  # noqa: E402  (the case format lives there)

SKIP = 77
CRASHED = "crashed"   # an outcome: killed by a signal or timed out
COMPILE_STATUS = 254  # both shells' exit status after a compile error
ANY_STATUS = "any"    # 2.2's exit status tells nothing but a compile error

REPORT_RE = re.compile(r"^\S.* line = \(\d+\) column = \(\d+\) : error ")
ERROR_LINE_RE = re.compile(r"^Error \[.*\]$")
ADDRESS_RE = re.compile(r"0x[0-9a-fA-F]+")


class Outcome:
    def __init__(self, how, out, err):
        self.how, self.out, self.err = how, out, err

    def key(self):
        return (self.how, self.out, self.err)


def run(cmd, cwd, timeout):
    code, out, err = run_cases.run(cmd, cwd, timeout)
    return code, run_cases.split_output(run_cases.decode(out)), run_cases.split_output(run_cases.decode(err))


def has_report(err):
    return any(l.startswith("AN ERROR HAS OCCURRED [") for l in err)


def normalise_ours(code, out, err):
    if code is None or code < 0:
        return Outcome(CRASHED, out, err)
    return Outcome(code, out, err)


def normalise_reference(ref, code, out, err):
    """Takes the reference shell's conventions out of its output:
    - 3.2 also prints "Error [msg]" on stdout after a compile error;
    - 2.2 prints its compile and runtime error reports on stdout, each followed
      by "Error [msg]", spells the report's header "OCCURED", lists neither
      the same locals nor vargv, exits 0 after a compile error and ignores
      the main chunk's return value: its report is moved to stderr and
      compared up to its call stack, and only its compile errors' status is
      compared."""
    if code is None or code < 0:
        return Outcome(CRASHED, out, err)
    out = list(out)
    if ref == "sq2-32":
        if out and ERROR_LINE_RE.match(out[-1]):
            out.pop()
            if out and REPORT_RE.match(out[-1]):
                return Outcome(COMPILE_STATUS, out[:-1], err + [out[-1]])
            for i in range(len(out) - 1, -1, -1):
                if out[i].startswith("AN ERROR HAS OCCURED ["):
                    start = i - 1 if i > 0 and out[i - 1] == "" else i
                    report = [l.replace("OCCURED", "OCCURRED", 1) for l in out[start:]]
                    if "LOCALS" in report:
                        report = report[:report.index("LOCALS")]
                    return Outcome(ANY_STATUS, out[:start], err + report)
        return Outcome(ANY_STATUS, out, err)
    if code == COMPILE_STATUS and out and ERROR_LINE_RE.match(out[-1]):
        out.pop()
    return Outcome(code, out, err)


def comparable(ref, ours):
    """Our outcome as it is compared with the reference's: 2.2's report is
    compared up to its call stack, so ours is cut the same way."""
    err = ours.err
    how = ours.how
    if ref == "sq2-32":
        if has_report(err) and "LOCALS" in err:
            err = err[:err.index("LOCALS")]
        if how != COMPILE_STATUS and how != CRASHED:
            how = ANY_STATUS
    return Outcome(how, ours.out, err)


def scrub(lines):
    # addresses in `tostring` of tables, functions and the like are artefacts
    return [ADDRESS_RE.sub("0x?", l) for l in lines]


def same_status(theirs, ours):
    # ours exits 1 after an uncaught runtime error, the references 0; the
    # error report itself is compared in stderr
    return theirs.how == ours.how or (theirs.how == 0 and ours.how == 1)


def same(a, b):
    return same_status(a, b) and scrub(a.out) == scrub(b.out) and scrub(a.err) == scrub(b.err)


def status_text(how):
    return how if isinstance(how, str) else "exit %d" % how


def describe(ref, theirs, ours):
    lines = []
    if not same_status(theirs, ours):
        lines.append("    %s: %s, ours: %s" % (ref, status_text(theirs.how), status_text(ours.how)))
    for label, a, b in (("stdout", theirs.out, ours.out), ("stderr", theirs.err, ours.err)):
        if scrub(a) != scrub(b):
            d = run_cases.difflib.unified_diff(a, b, ref + " " + label, "ours " + label, lineterm="", n=1)
            lines.extend("    " + l for l in list(d)[:40])
    return "\n".join(lines)


def compare(name, folder, script, args, ref, shell, refs, timeout):
    """Runs script (a file in folder) on both shells; returns a description
    of the difference, or "" when they agree."""
    scratch = tempfile.mkdtemp(prefix="acorn-diff-")
    try:
        outcomes = []
        for cmd in ([os.path.join(refs, ref)], [shell]):
            work = os.path.join(scratch, str(len(outcomes)), os.path.basename(folder))
            shutil.copytree(folder, work)
            code, out, err = run(cmd + [script] + args, work, timeout)
            outcomes.append(normalise_ours(code, out, err) if cmd == [shell]
                            else normalise_reference(ref, code, out, err))
        theirs, ours = outcomes[0], comparable(ref, outcomes[1])
        return "" if same(theirs, ours) else describe(ref, theirs, ours)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def reference_for(case):
    return "sq2-32" if case.area == "legacy22" else "sq3-32"


KINDS = ("defect", "convention", "artefact", "extension", "pending", "notrun")


def read_accepted(path):
    """Entries "PATTERN KIND: reason". PATTERN is a case name (area/name, or
    generated/N), shell-style wildcards allowed; KIND says why the difference
    is accepted (see the file's header), "pending" for one not resolved yet."""
    entries = []
    for pattern, reason in run_cases.list_entries(path):
        if reason.split(":", 1)[0] not in KINDS:
            sys.exit("%s: an entry needs a kind (%s) and a reason: %s" % (path, ", ".join(KINDS), pattern))
        entries.append((pattern, reason))
    return entries


def accepted_reason(entries, name):
    for pattern, reason in entries:
        if fnmatch.fnmatchcase(name, pattern):
            return pattern, reason
    return None, None


# ---- generated programs
#
# Every construct here behaves the same on both shells by construction: no
# division by anything but a positive constant (INT_MIN / -1 and % 0 are
# reference defects), shift counts within 0..31, no table iteration (its
# order is an artefact) and no floats printed beyond what %g shows alike.

class Generator:
    def __init__(self, rnd):
        self.r = rnd
        self.ints = ["a", "b", "c"]
        self.strs = ["s", "u"]

    def int_atom(self):
        r = self.r
        k = r.randrange(7)
        if k == 0:
            return str(r.choice([0, 1, 2, 7, 255, 0x7fffffff, 0x10000, 123456]))
        if k == 1:
            return "(-%d)" % r.randrange(1, 1000)
        if k == 2:
            return "0x%x" % r.randrange(0, 0x80000000)
        if k == 3:
            return "%s.len()" % self.str_expr(1)
        if k == 4:
            return "t.%s" % r.choice(["x", "y"])
        return r.choice(self.ints)

    def int_expr(self, depth):
        r = self.r
        if depth <= 0 or r.random() < 0.3:
            return self.int_atom()
        k = r.randrange(9)
        x, y = self.int_expr(depth - 1), self.int_expr(depth - 1)
        if k == 0:
            return "(%s %s %s)" % (x, r.choice(["+", "-", "*"]), y)
        if k == 1:
            return "(%s %s %d)" % (x, r.choice(["/", "%"]), r.randrange(1, 10))
        if k == 2:
            return "(%s %s %s)" % (x, r.choice(["&", "|", "^"]), y)
        if k == 3:
            return "(%s %s %d)" % (x, r.choice(["<<", ">>", ">>>"]), r.randrange(0, 32))
        if k == 4:
            return "(%s %s %s ? %s : %s)" % (x, r.choice(["<", "<=", ">", ">=", "==", "!="]), y,
                                           self.int_expr(depth - 1), self.int_expr(depth - 1))
        if k == 5:
            return "(~%s)" % x
        if k == 6:
            return "(-%s)" % x
        if k == 7:
            return "(%s <=> %s)" % (x, y)
        return "(%s ? %s : %s)" % (self.bool_expr(depth - 1), x, y)

    def bool_expr(self, depth):
        r = self.r
        k = r.randrange(5)
        if k == 0:
            return "(%s %s %s)" % (self.str_expr(depth), r.choice(["<", ">", "==", "!="]), self.str_expr(depth))
        if k == 1:
            return "(%s in t)" % r.choice(['"x"', '"y"', '"z"', "s"])
        if k == 2:
            return "(%s && %s)" % (self.int_expr(depth), self.int_expr(depth))
        if k == 3:
            return "!%s" % self.int_expr(depth)
        return "(%s || %s)" % (self.int_expr(depth), self.int_expr(depth))

    def str_expr(self, depth):
        r = self.r
        if depth <= 0 or r.random() < 0.35:
            k = r.randrange(3)
            if k == 0:
                return '"%s"' % "".join(r.choice("abcXYZ09 _-") for _ in range(r.randrange(0, 6)))
            return r.choice(self.strs)
        k = r.randrange(7)
        s = self.str_expr(depth - 1)
        if k == 0:
            return "(%s + %s)" % (s, self.str_expr(depth - 1))
        if k == 1:
            return "(%s + %s)" % (s, self.int_expr(depth - 1))
        if k == 2:
            return "%s.toupper()" % s
        if k == 3:
            return "%s.tolower()" % s
        if k == 4:
            return "cut(%s, %s)" % (s, self.int_expr(depth - 1))
        if k == 5:
            return "(%s).tostring()" % self.int_expr(depth - 1)
        return "pick(%s, %s)" % (s, self.str_expr(depth - 1))

    def expression_program(self, count):
        lines = [
            "local a = %s, b = %s, c = %s" % tuple(str(self.r.randrange(-50000, 50000)) for _ in range(3)),
            'local s = "Hello", u = "w0rld"',
            "local t = {x = 3, y = -8}",
            "function cut(s, n) { local l = s.len(); if (l == 0) return s; n = n % l; if (n < 0) n += l; return s.slice(n) }",
            "function pick(s, u) { return s.find(u) == null ? u : s }",
        ]
        for _ in range(count):
            k = self.r.randrange(4)
            if k == 0:
                lines.append("print(%s + \"\\n\")" % self.int_expr(3))
            elif k == 1:
                lines.append("print(%s + \"\\n\")" % self.str_expr(3))
            elif k == 2:
                lines.append("print(%s + \"\\n\")" % self.bool_expr(2))
            else:
                lines.append(self.r.choice([
                    "%s = %s" % (self.r.choice(self.ints), self.int_expr(3)),
                    "%s = %s" % (self.r.choice(self.strs), self.str_expr(2)),
                    "t[%s] <- %s" % (self.r.choice(['"x"', '"y"', '"z"']), self.int_expr(2)),
                    "if (\"z\" in t) delete t.z",
                ]))
        return "\n".join(lines) + "\n"

    # statements from a small grammar: locals, assignments, if/else, bounded
    # loops, functions (recursion bounded by a counter), arrays, try/catch
    def block(self, depth, count):
        return "\n".join(self.statement(depth) for _ in range(count))

    def statement(self, depth):
        r = self.r
        k = r.randrange(10 if depth > 0 else 4)
        v = r.choice(self.ints)
        if k == 0:
            return "%s = %s" % (v, self.int_expr(2))
        if k == 1:
            return "print(%s + \" \" + %s + \"\\n\")" % (self.int_expr(2), self.str_expr(1))
        if k == 2:
            return "arr.append(%s)" % self.int_expr(2)
        if k == 3:
            return "%s %s" % (v, r.choice(["++", "--", "+= 3", "-= 7", "*= 2"]))
        if k == 4:
            return "if (%s) {\n%s\n} else {\n%s\n}" % (self.bool_expr(1), self.block(depth - 1, 2),
                                                     self.block(depth - 1, 2))
        if k == 5:
            return "for (local i = 0; i < %d; i++) {\n%s\n}" % (r.randrange(0, 5), self.block(depth - 1, 2))
        if k == 6:
            return ("for (local n = %d; n > 0; ) {\nn--\n%s\nif (n == %d) break\n}"
                    % (r.randrange(0, 6), self.block(depth - 1, 1), r.randrange(0, 3)))
        if k == 7:
            return "%s = f(%s, %d)" % (v, self.int_expr(1), r.randrange(0, 6))
        if k == 8:
            return ("try {\n%s\nif (%s) throw \"t\" + %s\n} catch (e) {\nprint(\"caught \" + e + \"\\n\")\n}"
                    % (self.block(depth - 1, 1), self.bool_expr(1), self.int_expr(1)))
        return "foreach (i, x in arr) if (i < 4) print(i + \":\" + x + \"\\n\")"

    def statement_program(self, count):
        head = [
            "local a = %d, b = %d, c = %d" % tuple(self.r.randrange(-100, 100) for _ in range(3)),
            'local s = "ab", u = "Cd"',
            "local t = {x = 1, y = 2}",
            "local arr = []",
            "function f(x, n) { if (n <= 0) return x; return f(x * 3 + n, n - 1) % 100003 }",
        ]
        tail = ["arr.sort()", "print(arr.len() + \"\\n\")",
                "foreach (x in arr) print(x + \",\")", "print(\"\\n\" + a + \" \" + b + \" \" + c + \"\\n\")"]
        return "\n".join(head + [self.block(3, count)] + tail) + "\n"


def generated_programs(seed, count):
    """count programs, half of each kind, from one seed."""
    for i in range(count):
        g = Generator(random.Random("%d/%d" % (seed, i)))
        yield i, g.expression_program(40) if i % 2 == 0 else g.statement_program(12)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--shell", required=True, help="the romulet-script binary")
    ap.add_argument("--refs", help="folder of the reference shells "
                    "(default: ROMULET_SHARED_DIR/tools/squirrel-reference)")
    ap.add_argument("--accepted", default=os.path.join(HERE, "differential_accepted.txt"))
    ap.add_argument("--generated", type=int, default=40, help="how many generated programs")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--keep", help="write the generated programs into this folder")
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("-j", "--jobs", type=int, default=min(4, os.cpu_count() or 1))
    ap.add_argument("-v", "--verbose", action="store_true")
    ap.add_argument("targets", nargs="*")
    a = ap.parse_args()

    refs = a.refs
    if refs is None:
        shared = os.environ.get("ROMULET_SHARED_DIR", os.path.join(HERE, "..", "..", "..", "shared"))
        refs = os.path.join(shared, "tools", "squirrel-reference")
    if not os.path.isfile(os.path.join(refs, "sq3-32")):
        print("skipped: no reference shells in %s" % refs)
        return SKIP
    refs = os.path.abspath(refs)
    shell = os.path.abspath(a.shell)
    accepted = read_accepted(a.accepted)

    jobs = []  # (name, folder, script, args, reference)
    not_run = 0
    for case in run_cases.find_cases(a.targets):
        reason = accepted_reason(accepted, case.name)[1]
        if reason is not None and reason.startswith("notrun:"):
            not_run += 1
            continue
        jobs.append((case.name, case.folder, case.file, case.args, reference_for(case)))
    gen_dir = a.keep or tempfile.mkdtemp(prefix="acorn-gen-")
    folder = os.path.join(gen_dir, "generated")
    os.makedirs(folder, exist_ok=True)
    for i, text in generated_programs(a.seed, a.generated):
        name = "g%03d.nut" % i
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
        jobs.append(("generated/%d" % i, folder, name, [], "sq3-32"))

    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
            results = list(pool.map(lambda j: compare(j[0], j[1], j[2], j[3], j[4], shell, refs, a.timeout), jobs))
        counts = {}
        differ = agreed_listed = 0
        by_kind = {}
        for (name, folder_, script, args, ref), difference in zip(jobs, results):
            counts[ref] = counts.get(ref, 0) + 1
            pattern, reason = accepted_reason(accepted, name)
            if difference and reason is not None:
                kind = reason.split(":", 1)[0]
                by_kind[kind] = by_kind.get(kind, 0) + 1
                if a.verbose:
                    print("accepted %s on %s (%s)\n%s" % (name, ref, reason, difference))
            elif difference:
                differ += 1
                where = ""
                if name.startswith("generated/"):
                    where = " (seed %d; --keep DIR writes it to DIR/generated/%s)" % (a.seed, script)
                print("DIFFERS  %s on %s%s\n%s" % (name, ref, where, difference))
            elif reason is not None and pattern == name:
                agreed_listed += 1
                print("agrees   %s on %s, listed as accepted (%s): remove the entry" % (name, ref, reason))
            elif a.verbose:
                print("same     %s on %s" % (name, ref))
        print("%s (%d generated, seed %d), %d not run; %d unlisted differences; listed: %s; "
              "%d listed cases now agree"
              % (", ".join("%d on %s" % (counts[r], r) for r in sorted(counts)), a.generated, a.seed, not_run,
                 differ, ", ".join("%d %s" % (by_kind.get(k, 0), k) for k in KINDS[:-1]), agreed_listed))
        return 1 if differ else 0
    finally:
        if not a.keep:
            shutil.rmtree(gen_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
