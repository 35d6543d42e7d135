#!/usr/bin/env python3
"""Fails when a source file includes a header of a folder its own folder may
not depend on. The table below is the layering of docs/architecture.md:
dependencies point down only, and a folder may always include its own files.
A subfolder such as reader/sim is a layer of its own; its subfolders
(reader/sim/boards) belong to it."""
import os
import re
import sys

# layer -> the layers it may include
ALLOWED = {
    "base": set(),
    "engine": set(),
    "image": {"base"},
    "reader": {"base"},
    "reader/sim": {"base", "reader", "image"},
    "job": {"base", "engine", "image", "reader"},
    "job/flash": {"base", "image", "reader", "job"},  # the engine only through job/script_host.h
    "cli": {"base", "image", "reader", "reader/sim", "job", "job/flash"},
    "gui": {"base", "image", "reader", "job", "job/flash", "assets"},
    "app": {"base", "image", "reader", "job", "job/flash", "gui", "assets"},
}
LAYERS = sorted(ALLOWED, key=len, reverse=True)
TOPS = {layer.split("/")[0] for layer in ALLOWED} | {"assets"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    for layer in LAYERS:
        if path == layer or path.startswith(layer + "/"):
            return layer
    top = path.split("/")[0]
    return top if top in TOPS else None


def resolve(source_dir, included):
    if included.split("/")[0] in TOPS:
        return os.path.dirname(included)
    return os.path.normpath(os.path.join(source_dir, os.path.dirname(included)))


def main(root):
    faults = []
    for layer in ALLOWED:
        top = os.path.join(root, layer)
        for folder, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".c")):
                    continue
                path = os.path.join(folder, name)
                relative_dir = os.path.relpath(folder, root)
                if layer_of(relative_dir) != layer:
                    continue  # a deeper layer, checked on its own
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = layer_of(resolve(relative_dir, m.group(1)))
                        if target is None or target == layer or target in ALLOWED[layer]:
                            continue
                        faults.append("%s:%d: %s/ may not include %s (%s)" %
                                      (os.path.relpath(path, root), number, layer, m.group(1), target))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
