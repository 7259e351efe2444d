#!/usr/bin/env python3
"""Which renderer draws the window on a private Xvfb, whose GL is Mesa's llvmpipe, drawing on
the processor: by default the game's own software renderer, saying why in --verbose, and with no
GL library ever mapped in the game's process (another process asks which GL it is); SDL's
default when that probe hangs or fails; the renderer SDL_RENDER_DRIVER names, whatever it is,
when one is named.

usage: renderer_choice.py TARNWICK
exit status 77 (a skip) when Xvfb is not installed or has no GL."""
import os
import re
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
# Under the sanitizers, Mesa's GL driver leaves a small block behind from a module already
# unloaded at exit (no suppression can name it); here every case opens GL, in the game or in its
# probe, whose failing leak check would read as a probe that gave no answer.
if "ASAN_OPTIONS" in env:
    env["ASAN_OPTIONS"] += ":detect_leaks=0"
work = tempfile.mkdtemp(prefix="tarnwick-renderer-choice-")
failures = []
# What loads with a GL: the dispatch and GLX/EGL libraries, Mesa's drivers and LLVM.
GL_LIBRARY = re.compile(r"/(libGL\.so|libGLX|libGLdispatch|libEGL|libgallium|libLLVM|[a-z0-9_]+_dri\.so)[^/]*$")


def gl_libraries(pid):
    """The GL libraries mapped in the process."""
    try:
        with open(f"/proc/{pid}/maps") as maps:
            return sorted({line.split()[-1] for line in maps if GL_LIBRARY.search(line.strip())})
    except OSError:
        return None


def renderer_line(case, extra, tries=2, mapped=None):
    """The log line that says what draws the window, or None; the GL libraries mapped in the
    game once it said so go to `mapped` (a list), when one is given."""
    log = open(os.path.join(work, case + ".err"), "w+")
    game = subprocess.Popen([binary, "--data-dir", os.path.join(work, case), "--verbose"], stderr=log,
                            env=dict(env, **extra))
    line = None
    deadline = time.time() + 30
    while time.time() < deadline and line is None and game.poll() is None:
        time.sleep(0.05)
        log.seek(0)
        line = next((l.strip() for l in log if "drawn by the" in l), None)
    if line is not None and mapped is not None:
        # The window is made: whatever GL the game would load has loaded by now.
        libraries = gl_libraries(game.pid)
        if libraries is None:
            failures.append(f"{case}: the game's maps could not be read")
        else:
            mapped.extend(libraries)
    if game.poll() is None:
        game.send_signal(signal.SIGTERM)
    try:
        game.wait(timeout=15)
    except subprocess.TimeoutExpired:
        game.kill()
        game.wait()
    # A loaded machine's Xvfb may turn a connection away: that is no case of ours, so once more.
    if line is None and game.returncode == 3 and tries > 1:
        return renderer_line(case, extra, tries - 1, mapped)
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
    mapped = []
    line = renderer_line("default", {}, mapped=mapped)
    expect("default", line, "drawn by the software renderer", "a software rasteriser")
    if line is not None and not any(w in line for w in ("llvmpipe", "softpipe", "swrast", "Software Rasterizer")):
        failures.append(f"default: the log does not name the GL renderer it turned down: {line!r}")
    if mapped:
        failures.append(f"default: GL libraries mapped in the game's process: {mapped}")
    # The same look at the maps finds them where GL draws.
    mapped_gl = []
    renderer_line("opengl mapped", {"SDL_RENDER_DRIVER": "opengl"}, mapped=mapped_gl)
    if not mapped_gl:
        failures.append("opengl asked: no GL library found mapped where GL draws: the look at the maps sees nothing")
    for fault in ("hang", "fail"):
        expect(f"probe that {fault}s", renderer_line(f"probe-{fault}", {"TARNWICK_GL_PROBE": fault}),
               "drawn by the opengl renderer", "no answer from the GL probe")
    expect("software asked", renderer_line("software", {"SDL_RENDER_DRIVER": "software"}),
           "drawn by the software renderer", "SDL_RENDER_DRIVER asks for it")
finally:
    xvfb.kill()
    xvfb.wait()
    shutil.rmtree(work, ignore_errors=True)
for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
