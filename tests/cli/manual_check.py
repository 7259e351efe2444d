#!/usr/bin/env python3
"""The manual page names what the sources declare: every command in its synopsis, every option
a player may give under OPTIONS, every settings key with its variable under SETTINGS, every
environment variable the program reads under ENVIRONMENT and every file of the data folder
under FILES.

usage: tests/cli/manual_check.py SOURCE_DIR
"""
import pathlib
import re
import sys

source = pathlib.Path(sys.argv[1])
page = (source / "data/tarnwick.6").read_text(encoding="utf-8")


def sections(roff):
    """The page's sections by name, as plain text: the escapes that hide a name taken out."""
    out, name = {}, None
    for line in roff.splitlines():
        if line.startswith(".SH "):
            name = line[4:].strip().strip('"')
            out[name] = ""
            continue
        if name:
            plain = re.sub(r"\\f[BIRP]|\\&", "", line).replace("\\-", "-").replace("\\(dq", '"')
            plain = re.sub(r"^\.[A-Z]+\s*", "", plain).replace('"', " ")
            out[name] += plain + "\n"
    return out


def names(text):
    """Each word, and each part of a path."""
    words = set(re.findall(r"(?<![\w-])-{0,2}[\w.$/*-]+(?![\w-])", text))
    return words | {part for w in words for part in w.split("/")}


def sources(*globs):
    # The games service is a program of its own, with its own page (tarnwick-service.8).
    return "\n".join(p.read_text(encoding="utf-8") for g in globs for p in sorted(source.glob(g))
                     if "src/service/" not in p.as_posix())


page_sections = sections(page)
missing = []


def expect(section, wanted, what):
    present = names(page_sections.get(section, ""))
    for w in sorted(wanted):
        if w not in present:
            missing.append(f"{section}: {what} {w}")


options_cpp = (source / "src/cli/options.cpp").read_text(encoding="utf-8")
table = re.search(r"kCommands\s*\{(.*?)\};", options_cpp, re.S)
commands = re.findall(r'\{"(\w+)", k[A-Z]\w*\}', table.group(1) if table else "")
if not commands:
    missing.append("the command table of src/cli/options.cpp could not be read")
synopsis = page_sections.get("SYNOPSIS", "")
for c in commands:
    if not re.search(rf"^tarnwick {c}\b", synopsis, re.M):
        missing.append(f"SYNOPSIS: command {c}")

# An option after a comment that says it is not for players is left to the sources.
options, hidden = set(), False
for line in options_cpp.split("Known() {", 1)[1].split("return known;", 1)[0].splitlines():
    if "Not for players" in line:
        hidden = True
    m = re.match(r'\s*\{"(--[a-z-]+)",', line)
    if m:
        if not hidden:
            options.add(m.group(1))
        hidden = False
expect("OPTIONS", options, "option")

settings_cpp = (source / "src/platform/desktop/settings.cpp").read_text(encoding="utf-8")
knobs = re.findall(r'\{"([a-z_]+)", "([A-Z][A-Z0-9_]+)"', settings_cpp)
expect("SETTINGS", {k for k, _ in knobs} | {v for _, v in knobs}, "setting")

code = sources("src/**/*.cpp", "src/**/*.hpp")
variables = set(re.findall(r'(?:getenv|[eE]nv)\(\s*"([A-Z][A-Z0-9_]*)"\s*\)', code))
expect("ENVIRONMENT", variables - {v for _, v in knobs}, "environment variable")

# The data folder's files, as the sources name them; a mkstemp pattern is a throwaway file.
files = {f.lstrip("/") for f in re.findall(r'"(/?[\w.-]+\.(?:json|jsonl|png|lock|dirs))"', code) if "XXXXXX" not in f}
expect("FILES", files, "file")

if not commands or not options or not knobs or not variables or not files:
    sys.exit(f"the sources no longer read as expected: {commands} {options} {knobs} {variables} {files}")
if missing:
    print("the manual page lacks:\n  " + "\n  ".join(missing))
    sys.exit(1)
print(f"manual: ok ({len(commands)} commands, {len(options)} options, {len(knobs)} settings, "
      f"{len(variables)} variables, {len(files)} files)")
