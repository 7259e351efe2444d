#!/usr/bin/env python3
"""Fails when the folders of src/ include each other in a circle: the layers must point one way
(a folder may include a lower one, never one that includes it back, however indirectly)."""
import os
import re
import sys

src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "src")
edges, why = {}, {}
for root, _, files in os.walk(src):
    folder = os.path.relpath(root, src)
    for f in files:
        path = os.path.join(root, f)
        with open(path, encoding="utf-8", errors="replace") as fh:
            for line in fh:
                m = re.match(r'\s*#include "([^"]+)"', line)
                if not m:
                    continue
                target = os.path.dirname(m.group(1))
                if target and target != folder:
                    edges.setdefault(folder, set()).add(target)
                    why.setdefault((folder, target), f"{os.path.relpath(path, src)} includes {m.group(1)}")


def path_between(a, b):
    """A chain of folders from a to b, or None."""
    stack, seen = [(a, [a])], {a}
    while stack:
        node, trail = stack.pop()
        if node == b:
            return trail
        for n in edges.get(node, ()):
            if n not in seen:
                seen.add(n)
                stack.append((n, trail + [n]))
    return None


broken = False
for a in sorted(edges):
    for b in sorted(edges[a]):
        back = path_between(b, a)
        if back:
            broken = True
            chain = [a] + back
            print("include cycle: " + " -> ".join(chain))
            for x, y in zip(chain, chain[1:]):
                print("    " + why[(x, y)])
if broken:
    sys.exit(1)
print(f"{len(edges)} folders include one another one way")
