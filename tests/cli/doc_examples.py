#!/usr/bin/env python3
"""Runs every command-line example of the README and the documents.

An example is a line of a code block (indented by four spaces, or fenced
with ``` and no language or sh/console) that starts with a program of ours,
after an optional "$ ". A line with placeholders (COMMAND, [options], ...)
is a synopsis, not an example. Each example runs in a folder of its own
with the ready-to-run folder's scripts; the files it names are made for it
(an NES image for the board it names, a save, a board script of the user's
own as a copy of a shipped one). A job that needs a cartridge gets a
simulated one, built for the board script's mapper, unless the example names
a reader. It must exit 0, and where the document shows what it prints (the
lines after a "$ " example), those lines must appear in its output in that
order.

    doc_examples.py --source DIR --run DIR
"""

import argparse
import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

PROGRAMS = ("romulet-cli", "romulet-script")
JOBS_WITH_A_CARTRIDGE = ("dump", "ram-read", "ram-write", "program")
# Words that mark a synopsis line rather than an example.
PLACEHOLDER = re.compile(r"\[|\bCOMMAND\b|\bFILE(\.nut)?\b|\bCODE\b|\.\.\.|\bOUT\.cnut\b|\bIMAGE\.nes\b")


class Example:
    def __init__(self, document, line, command, shown):
        self.document = document
        self.line = line
        self.command = command
        self.shown = shown  # the output lines the document shows

    def where(self):
        return "%s:%d: %s" % (self.document, self.line, self.command)


def code_lines(text):
    """(line number, text) of every line inside a code block."""
    fenced = False
    fence_ok = False
    previous_blank = True
    in_indented = False
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("```"):
            if not fenced:
                language = line[3:].strip()
                fence_ok = language in ("", "sh", "console", "shell", "bash")
            fenced = not fenced
            continue
        if fenced:
            if fence_ok:
                yield number, line
            continue
        if line.startswith("    ") and (previous_blank or in_indented):
            in_indented = True
            yield number, line[4:]
        elif line.strip():
            in_indented = False
        previous_blank = not line.strip()


def program_of(word):
    base = os.path.basename(word)
    return base if base in PROGRAMS else None


def examples_of(document, text):
    found = []
    current = None
    for number, line in code_lines(text):
        prompt = line.startswith("$ ")
        command = line[2:] if prompt else line
        words = command.split()
        if words and program_of(words[0]) and not PLACEHOLDER.search(command):
            for part in command.split(";"):
                part = part.strip()
                if part:
                    current = Example(document, number, part, [])
                    found.append(current)
            if not prompt:
                current = None
        elif current is not None and line.strip() and not prompt:
            current.shown.append(line.strip())
        elif not line.strip():
            current = None
    return found


def board_facts(path):
    """Mapper, program ROM size and character ROM size (0: RAM) of a board script."""
    text = open(path, encoding="utf-8").read()
    mapper = int(re.search(r"\bmapper\s*=\s*(\d+)", text).group(1))

    def size(slot):
        m = re.search(slot + r"\s*=\s*\{[^}]*\bsize\s*=\s*(0x[0-9A-Fa-f]+|\d+)", text)
        return int(m.group(1), 0) if m else 0

    return mapper, size("cpu_rom"), size("ppu_rom")


def nes_image(path, mapper, prg, chr_size, seed, battery=False):
    rng = random.Random(seed)
    header = bytearray(16)
    header[0:4] = b"NES\x1a"
    header[4] = prg // 0x4000
    header[5] = chr_size // 0x2000
    header[6] = ((mapper & 0x0F) << 4) | 0x01 | (0x02 if battery else 0)
    header[7] = mapper & 0xF0
    body = bytes(rng.getrandbits(8) for _ in range(prg + chr_size))
    with open(path, "wb") as f:
        f.write(bytes(header) + body)


def option(words, *names):
    for i, w in enumerate(words):
        for n in names:
            if w == n and i + 1 < len(words):
                return words[i + 1]
            if w.startswith(n + "="):
                return w[len(n) + 1:]
    return None


def prepare(example, words, folder, run_dir):
    """Makes the files the example names; returns the arguments to run."""
    program = program_of(words[0])
    binary = os.path.join(run_dir, program)
    args = words[1:]
    if program != "romulet-cli" or not args:
        return [binary] + args
    command = args[0]
    board = option(args, "--board", "-b")
    board_path = None
    if board:
        board_path = os.path.join(run_dir, board)
        if not os.path.exists(board_path):
            # A board script of the user's own: a copy of the closest shipped
            # one stands in for it.
            shipped = os.path.join(run_dir, "nrom" + os.path.splitext(board)[1])
            if not os.path.exists(shipped):
                shipped = os.path.join(run_dir, "nrom.ad")
            shutil.copy(shipped, os.path.join(folder, board))
            board_path = os.path.join(folder, board)
    facts = board_facts(board_path) if board_path else (0, 0x8000, 0x2000)
    mapper, prg, chr_size = facts
    prg = max(prg, 0x4000)
    # Every image the example names exists, made for its board.
    for w in args[1:]:
        if w.endswith(".nes") and not w.startswith("sim:") and w != option(args, "--output", "-o"):
            path = os.path.join(folder, w)
            if not os.path.exists(path):
                nes_image(path, mapper, prg, chr_size, hash(w) & 0xFFFF)
        if w.endswith(".sav") and command == "ram-write":
            path = os.path.join(folder, w)
            if not os.path.exists(path):
                with open(path, "wb") as f:
                    f.write(bytes(random.Random(5).getrandbits(8) for _ in range(0x2000)))
    reader = option(args, "--reader")
    if reader is None and command in JOBS_WITH_A_CARTRIDGE:
        cart = "example-cartridge.nes"
        if command == "program":
            create = [os.path.join(run_dir, "romulet-cli"), "sim-create", cart, "--mapper", str(mapper),
                      "--sim-prg-flash", option(args, "--cpu-device") or "Am29F040B"]
            chr_device = option(args, "--ppu-device")
            if chr_device and chr_size:
                create += ["--sim-chr-flash", chr_device]
            subprocess.run(create, cwd=folder, check=True, capture_output=True)
        else:
            nes_image(os.path.join(folder, cart), mapper, prg, chr_size, 77, battery=True)
        args = args + ["--reader", "sim:" + cart]
    elif reader and reader.startswith("sim:") and not os.path.exists(os.path.join(folder, reader[4:])):
        nes_image(os.path.join(folder, reader[4:]), mapper, prg, chr_size, 78, battery=True)
    if command in JOBS_WITH_A_CARTRIDGE + ("check", "boards", "devices", "lookup") and \
            option(args, "--scripts") is None:
        args = args + ["--scripts", run_dir]
    if command in JOBS_WITH_A_CARTRIDGE:
        args = args + ["--no-progress"]
    return [binary] + args


def run(example, run_dir):
    # What a pipe hands the output to is the reader's own tool: the example
    # is the command before it.
    words = shlex.split(example.command.split("|")[0])
    with tempfile.TemporaryDirectory(prefix="romulet-doc-") as folder:
        # Commands that follow an earlier one of the same line share its
        # folder in the document; each runs here in a folder of its own, so
        # the files an earlier example would have left are made afresh.
        argv = prepare(example, words, folder, run_dir)
        done = subprocess.run(argv, cwd=folder, capture_output=True, text=True, timeout=120)
    problems = []
    if done.returncode != 0:
        problems.append("exit status %d\n%s%s" % (done.returncode, done.stdout, done.stderr))
    output = [line.strip() for line in done.stdout.splitlines()]
    at = 0
    for shown in example.shown:
        while at < len(output) and output[at] != shown:
            at += 1
        if at == len(output):
            problems.append("does not print %r\n--- it printed:\n%s" % (shown, done.stdout))
            break
        at += 1
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--run", required=True)
    options = parser.parse_args()
    documents = ["README.md"]
    for folder in ("docs", os.path.join("reader", "sim")):
        path = os.path.join(options.source, folder)
        documents += sorted(os.path.join(folder, n) for n in os.listdir(path) if n.endswith(".md"))
    examples = []
    for document in documents:
        with open(os.path.join(options.source, document), encoding="utf-8") as f:
            examples += examples_of(document, f.read())
    failed = 0
    for example in examples:
        problems = run(example, os.path.abspath(options.run))
        status = "ok" if not problems else "FAILED"
        print("%-6s %s" % (status, example.where()))
        for p in problems:
            print("       " + p.replace("\n", "\n       "))
        failed += bool(problems)
    print("%d examples, %d failed" % (len(examples), failed))
    return 1 if failed or not examples else 0


if __name__ == "__main__":
    sys.exit(main())
