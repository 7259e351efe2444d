#!/usr/bin/env python3
"""Which renderer draws the window on a private Xvfb, whose GL is Mesa's llvmpipe, drawing on
the processor: by default the game's own software renderer, saying why in --verbose; the
renderer SDL_RENDER_DRIVER names, whatever it is, when one is named.

usage: renderer_choice.py TARNWICK
exit status 77 (a skip) when Xvfb is not installed or has no GL."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

binary = sys.argv[1]
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import private_xvfb  # noqa: E402

xvfb, env = private_xvfb.start()
env.pop("SDL_RENDER_DRIVER", None)
work = tempfile.mkdtemp(prefix="tarnwick-renderer-choice-")
failures = []


def renderer_line(case, extra, tries=2):
    """The log line that says what draws the window, or None."""
    log = open(os.path.join(work, case + ".err"), "w+")
    game = subprocess.Popen([binary, "--data-dir", os.path.join(work, case), "--verbose"], stderr=log,
                            env=dict(env, **extra))
    line = None
    deadline = time.time() + 30
    while time.time() < deadline and line is None and game.poll() is None:
        time.sleep(0.05)
        log.seek(0)
        line = next((l.strip() for l in log if "drawn by the" in l), None)
    if game.poll() is None:
        game.send_signal(signal.SIGTERM)
    try:
        game.wait(timeout=15)
    except subprocess.TimeoutExpired:
        game.kill()
        game.wait()
    # A loaded machine's Xvfb may turn a connection away: that is no case of ours, so once more.
    if line is None and game.returncode == 3 and tries > 1:
        return renderer_line(case, extra, tries - 1)
    if line is None:
        log.seek(0)
        failures.append(f"{case}: no renderer named (exit {game.returncode}): {log.read()[-400:]!r}")
    return line


def expect(case, line, *words):
    if line is not None and not all(w in line for w in words):
        failures.append(f"{case}: expected {words} in {line!r}")


try:
    gl = renderer_line("opengl", {"SDL_RENDER_DRIVER": "opengl"})
    if gl is not None and "drawn by the opengl renderer" not in gl:
        print(f"skipped: this Xvfb has no GL to turn down ({gl!r})")
        sys.exit(77)
    expect("opengl asked", gl, "drawn by the opengl renderer", "SDL_RENDER_DRIVER asks for it")
    line = renderer_line("default", {})
    expect("default", line, "drawn by the software renderer", "a software rasteriser")
    if line is not None and not any(w in line for w in ("llvmpipe", "softpipe", "swrast", "Software Rasterizer")):
        failures.append(f"default: the log does not name the GL renderer it turned down: {line!r}")
    expect("software asked", renderer_line("software", {"SDL_RENDER_DRIVER": "software"}),
           "drawn by the software renderer", "SDL_RENDER_DRIVER asks for it")
finally:
    xvfb.kill()
    xvfb.wait()
    shutil.rmtree(work, ignore_errors=True)
for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
