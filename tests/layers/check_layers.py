#!/usr/bin/env python3
"""Holds the includes between the folders of src/ against the map of the house: the table of
folders in ARCHITECTURE.md says which folders each may use, and any other include fails, as
does a folder the map does not name. The allowed edges must point one way: a circle in the
table itself fails too.

usage: check_layers.py [SRC [ARCHITECTURE.md]]"""
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "src")
doc = sys.argv[2] if len(sys.argv) > 2 else os.path.join(src, "..", "ARCHITECTURE.md")


def read_map(path):
    """{folder: set of folders it may use}, from the rows of the Folders table."""
    allowed, in_table = {}, False
    with open(path, encoding="utf-8") as fh:
        for line in fh:
            if line.startswith("## "):
                in_table = line.strip() == "## Folders"
                continue
            if not in_table or not line.startswith("| `"):
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) < 3:
                continue
            folder = cells[0].strip("`")
            allowed[folder] = set(re.findall(r"`([^`]+)`", cells[2]))
    return allowed


def includes(root_dir):
    """{(folder, target folder): first 'file includes path' seen}."""
    found = {}
    for root, _, files in os.walk(root_dir):
        folder = os.path.relpath(root, root_dir)
        for f in sorted(files):
            path = os.path.join(root, f)
            with open(path, encoding="utf-8", errors="replace") as fh:
                for line in fh:
                    m = re.match(r'\s*#include "([^"]+)"', line)
                    if not m:
                        continue
                    target = os.path.dirname(m.group(1))
                    if target and target != folder:
                        found.setdefault((folder, target), f"{os.path.relpath(path, root_dir)} includes {m.group(1)}")
    return found


def circle(allowed):
    """A chain of folders that may use each other round, or None."""
    state = {}

    def visit(node, trail):
        state[node] = 1
        for n in sorted(allowed.get(node, ())):
            if state.get(n) == 1:
                return trail[trail.index(n):] + [n] if n in trail else trail + [n]
            if n not in state:
                found = visit(n, trail + [n])
                if found:
                    return found
        state[node] = 2
        return None

    for start in sorted(allowed):
        if start not in state:
            found = visit(start, [start])
            if found:
                return found
    return None


allowed = read_map(doc)
if not allowed:
    print(f"no table of folders in {doc}")
    sys.exit(1)
broken = False
folders = {os.path.relpath(r, src) for r, _, files in os.walk(src) if any(f.endswith((".cpp", ".hpp")) for f in files)}
for f in sorted(folders - set(allowed)):
    broken = True
    print(f"src/{f} is not on the map in {os.path.basename(doc)}")
for f in sorted(set(allowed) - folders):
    broken = True
    print(f"the map names {f}, which src/ does not hold")
for folder, uses in sorted(allowed.items()):
    for u in sorted(uses - set(allowed)):
        broken = True
        print(f"the map lets {folder} use {u}, which it does not name")
loop = circle(allowed)
if loop:
    broken = True
    print("the map's folders may use each other in a circle: " + " -> ".join(loop))
for (folder, target), why in sorted(includes(src).items()):
    if target not in allowed.get(folder, set()):
        broken = True
        print(f"{folder} may not use {target}: {why}")
if broken:
    sys.exit(1)
print(f"{len(allowed)} folders use only what the map allows, one way")
