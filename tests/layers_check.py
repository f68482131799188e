#!/usr/bin/env python3
"""Checks that every file of a layer includes only headers of its own layer
or of the layers it links, so that a header-only use of a layer above (a
constant, an inline function) is caught as well as a call, which the link
checks catch.

Run: layers_check.py LAYERS-FILE SOURCE-DIR
The layers file has one line per library: name, its sources, the libraries
it links, separated by "|" (lists separated by ";"), as CMake writes it.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_layers(path, source_dir):
    layers, folders = {}, {}
    with open(path) as f:
        for line in f:
            if not line.strip():
                continue
            name, folder, sources, links = line.rstrip("\n").split("|")
            files = [os.path.relpath(os.path.join(folder, s), source_dir)
                     for s in sources.split(";") if s]
            layers[name] = (files, [l for l in links.split(";") if l])
            folders[name] = folder
    return layers, folders


def reachable(layers, name):
    seen, todo = set(), [name]
    while todo:
        layer = todo.pop()
        if layer in seen or layer not in layers:
            continue
        seen.add(layer)
        todo.extend(layers[layer][1])
    return seen


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    source_dir = os.path.abspath(sys.argv[2])
    layers, folders = read_layers(sys.argv[1], source_dir)
    owner = {}
    for name, (files, _) in layers.items():
        for source in files:
            owner[source] = name
            owner[os.path.splitext(source)[0] + ".h"] = name
    # Every file under a library's folder belongs to it, headers without a
    # source file of their own included.
    for name, folder in folders.items():
        for root, _, names in os.walk(folder):
            for n in names:
                if n.endswith((".h", ".cpp")):
                    path = os.path.relpath(os.path.join(root, n), source_dir)
                    owner.setdefault(path, name)

    wrong = []
    for path, name in sorted(owner.items()):
        full = os.path.join(source_dir, path)
        if not os.path.exists(full):
            continue
        allowed = reachable(layers, name)
        with open(full, encoding="utf-8", errors="replace") as f:
            for included in INCLUDE.findall(f.read()):
                layer = owner.get(included)
                if layer is not None and layer not in allowed:
                    wrong.append("%s (%s) includes %s (%s)" % (path, name, included, layer))
    for line in wrong:
        print(line)
    if wrong:
        return 1
    print("%d files, every include within its layer or below" % len(owner))
    return 0


if __name__ == "__main__":
    sys.exit(main())
