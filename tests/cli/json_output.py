#!/usr/bin/env python3
"""--json: every command that offers it prints exactly one JSON object on
standard output, whatever else it says, and the object holds what the
command found: a dump's outcome, files, sizes, CRCs and database match; a
failed job's outcome and exit status; lookup, boards and devices.

    json_output.py --run DIR
"""

import argparse
import json
import os
import random
import subprocess
import sys
import tempfile
import zlib

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def nes(path, mapper, prg, chr_bytes, battery=False):
    header = bytearray(16)
    header[0:4] = b"NES\x1a"
    header[4] = len(prg) // 0x4000
    header[5] = len(chr_bytes) // 0x2000
    header[6] = ((mapper & 0x0F) << 4) | 0x01 | (0x02 if battery else 0)
    header[7] = mapper & 0xF0
    with open(path, "wb") as f:
        f.write(bytes(header) + prg + chr_bytes)


def run(cli, folder, *args):
    done = subprocess.run([cli] + list(args), cwd=folder, capture_output=True, text=True, timeout=120)
    try:
        value = json.loads(done.stdout)
    except ValueError as e:
        failures.append("%s: standard output is not one JSON value (%s):\n%s" % (" ".join(args), e, done.stdout))
        value = {}
    return done.returncode, value, done.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--run", required=True)
    run_dir = os.path.abspath(parser.parse_args().run)
    cli = os.path.join(run_dir, "romulet-cli")
    rng = random.Random(3)
    with tempfile.TemporaryDirectory(prefix="romulet-json-") as here:
        prg = bytes(rng.getrandbits(8) for _ in range(0x8000))
        chr_bytes = bytes(rng.getrandbits(8) for _ in range(0x2000))
        nes(os.path.join(here, "cart.nes"), 0, prg, chr_bytes)
        crc = zlib.crc32(prg + chr_bytes)
        with open(os.path.join(here, "db.xml"), "w") as f:
            f.write('<database><game name="Json &amp; &quot;Test&quot;&#10;Cart" region="USA" catalog="J-1">'
                    '<cartridge crc="%08X" revision="A"/></game></database>' % crc)

        status, v, err = run(cli, here, "dump", "--board", "nrom.ad", "--reader", "sim:cart.nes", "-o", "out.nes",
                             "--database", "db.xml", "--scripts", run_dir, "--json")
        check(status == 0 and v.get("exit_status") == 0, "dump: exit status %d, %r, %s" % (status, v, err))
        check(v.get("outcome") == "completed", "dump: outcome %r" % v.get("outcome"))
        check(v.get("written") is True and v.get("output", "").endswith("out.nes"), "dump: output %r" % v)
        check(v.get("crc32") == "0x%08x" % crc, "dump: crc32 %r, expected 0x%08x" % (v.get("crc32"), crc))
        check(v.get("program_rom", {}).get("size") == 0x8000, "dump: program ROM %r" % v.get("program_rom"))
        check(v.get("character_rom", {}).get("crc32") == "0x%08x" % zlib.crc32(chr_bytes),
              "dump: character ROM %r" % v.get("character_rom"))
        check((v.get("database") or {}).get("name") == 'Json & "Test"\nCart',
              "dump: database entry %r" % v.get("database"))
        check("mapper 0" in err, "dump: the log goes to standard error")

        # A job that stops before writing still answers in JSON.
        status, v, _ = run(cli, here, "ram-read", "--board", "nrom.ad", "-o", "x.sav", "--reader", "sim:cart.nes",
                           "--scripts", run_dir, "--json")
        check(status == 1 and v.get("exit_status") == 1 and "error" in v, "ram-read refused: %d %r" % (status, v))

        nes(os.path.join(here, "ram.nes"), 4, bytes(rng.getrandbits(8) for _ in range(0x20000)),
            bytes(rng.getrandbits(8) for _ in range(0x20000)), battery=True)
        save = bytes(rng.getrandbits(8) for _ in range(0x2000))
        with open(os.path.join(here, "game.sav"), "wb") as f:
            f.write(save)
        status, v, err = run(cli, here, "ram-write", "game.sav", "--board", "txrom.ae", "--reader", "sim:ram.nes",
                             "--scripts", run_dir, "--json")
        check(status == 0 and v.get("outcome") == "completed", "ram-write: %d %r %s" % (status, v, err))
        check(v.get("crc32") == "0x%08x" % zlib.crc32(save) and v.get("size") == 0x2000, "ram-write: %r" % v)
        check(os.path.exists(v.get("backup", "")), "ram-write: backup %r" % v.get("backup"))

        status, v, _ = run(cli, here, "lookup", "cart.nes", "missing.nes", "--database", "db.xml", "--json")
        images = v.get("images", [])
        check(status == 1 and len(images) == 2, "lookup: %d %r" % (status, v))
        if len(images) == 2:
            check(images[0].get("crc32") == "0x%08x" % crc and images[0].get("database"), "lookup: %r" % images[0])
            check("error" in images[1], "lookup: the missing image %r" % images[1])

        status, v, _ = run(cli, here, "boards", "--scripts", run_dir, "--json")
        files = [b.get("file") for b in v.get("boards", [])]
        check(status == 0 and "nrom.ad" in files and "txrom.ae" in files, "boards: %r" % files)

        if os.path.exists(os.path.join(run_dir, "flashdevice.nut")):
            status, v, _ = run(cli, here, "devices", "--scripts", run_dir, "--json")
            names = [d.get("name", "").upper() for d in v.get("devices", [])]
            check(status == 0 and "AM29F040B" in names, "devices: %r" % names)

    for f in failures:
        print("FAIL: " + f)
    print("json: %s" % ("all checks passed" if not failures else "%d failed" % len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
