#!/usr/bin/env python3
"""Fails when code outside the wallet writes a balance: every change of `chip` goes through
src/app/wallet.cpp, which names its reason, holds the cap and saves. Readers that build a record
from stored text (the profile, the robot roster, the cloud copy) fill the field, and are named
here with what they read."""
import os
import re
import sys

src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "src")
OWNER = "app/wallet.cpp"
READERS = {
    "app/profile.cpp": "the stored profile and the robot roster",
    "services/savedata.cpp": "the cloud copy's bytes",
}
# An assignment or compound assignment to a field or variable named chip, or ++/-- on one.
WRITE = re.compile(r"(?<![\w.])(?:[\w\]\)]+(?:\.|->))*chip\s*(?:[-+*/%&|^]|<<|>>)?=(?!=)|(?:\+\+|--)\s*(?:[\w\]\)]+(?:\.|->))*chip\b|\bchip\s*(?:\+\+|--)")
found = []
for root, _, files in os.walk(src):
    for f in files:
        if not f.endswith((".cpp", ".hpp")):
            continue
        path = os.path.join(root, f)
        rel = os.path.relpath(path, src)
        if rel == OWNER or rel in READERS:
            continue
        with open(path, encoding="utf-8", errors="replace") as fh:
            for n, line in enumerate(fh, 1):
                code = line.split("//", 1)[0]
                if WRITE.search(code):
                    found.append(f"{rel}:{n}: {line.strip()}")
# A record's default is a declaration, not a write.
found = [f for f in found if not re.search(r"int64_t chip = \d+;", f)]
if found:
    print("chips written outside the wallet:")
    for f in found:
        print("    " + f)
    sys.exit(1)
print("chips are written by the wallet alone (and filled by " + ", ".join(READERS.values()) + ")")
