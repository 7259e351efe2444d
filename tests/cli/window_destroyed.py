#!/usr/bin/env python3
"""The game's window destroyed by another X client, or its connection to the server cut (as
`xdotool windowkill` does), on a private Xvfb: the game saves the profile, lets go of the data
folder and exits 0, as when the window is closed, with either renderer.

usage: window_destroyed.py TARNWICK X11_POKE
exit status 77 (a skip) when Xvfb is not installed."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

binary, poke = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import private_xvfb  # noqa: E402

xvfb, env = private_xvfb.start()
work = tempfile.mkdtemp(prefix="tarnwick-window-destroyed-")
failures = []


def fail(case, why):
    failures.append(f"{case}: {why}")
    print(f"FAIL {case}: {why}")


def run_case(renderer, how, tries=2):
    case = f"{how} ({renderer})"
    data = os.path.join(work, f"{how}-{renderer}")
    game_env = dict(env, SDL_RENDER_DRIVER=renderer)
    # Under the sanitizers, Mesa's GL driver leaves a small block behind when its window is taken
    # away, from a module already unloaded at exit (so no suppression can name it): the leak
    # check is the rest of the suite's, not this case's.
    if renderer == "opengl" and "ASAN_OPTIONS" in game_env:
        game_env["ASAN_OPTIONS"] = game_env["ASAN_OPTIONS"] + ":detect_leaks=0"
    game = subprocess.Popen([binary, "--data-dir", data, "--verbose"], stderr=subprocess.PIPE, text=True,
                            env=game_env)
    # Once the window is on screen (thirty seconds at most), another client does its deed.
    poked_at = None
    deadline = time.time() + 30
    while time.time() < deadline:
        if game.poll() is not None:
            break
        before = time.time()
        if subprocess.run([poke, how, "Tarnwick"], env=env).returncode == 0:
            poked_at = before
            break
        time.sleep(0.05)
    # A loaded machine's Xvfb may turn a connection away: that is no case of ours, so once more.
    if poked_at is None and game.poll() == 3 and tries > 1:
        print(f"{case}: the display turned the game away; trying again")
        return run_case(renderer, how, tries - 1)
    if poked_at is None:
        early = game.poll()
        game.kill()
        game.wait()
        fail(case, f"the window never came on screen (the game exited {early}: {game.stderr.read()[-400:]!r})"
             if early is not None else "the window never came on screen")
        return
    try:
        game.wait(timeout=15)
    except subprocess.TimeoutExpired:
        game.kill()
        game.wait()
        fail(case, "still running")
        return
    err = game.stderr.read()
    if game.returncode != 0:
        fail(case, f"exited {game.returncode}: {err[-400:]!r}")
        return
    said = "destroyed by another program" if how == "destroy" else "cut off from the display"
    if said not in err:
        fail(case, f"no word of it: {err[-400:]!r}")
    prefs = os.path.join(data, "prefs.json")
    # File times run a tick behind the clock.
    if not os.path.exists(prefs) or os.stat(prefs).st_mtime < poked_at - 0.05:
        fail(case, "the profile was not saved on the way out")
    with open(prefs) as f:
        if '"playerInfo"' not in f.read():
            fail(case, "the saved store holds no profile")
    r = subprocess.run([binary, "automate", "--data-dir", data], input="quit\n", capture_output=True, text=True,
                       env=env, timeout=60)
    if r.returncode != 0:
        fail(case, f"the data folder is still held (automate exited {r.returncode})")


try:
    for renderer in ("software", "opengl"):
        for how in ("destroy", "kill"):
            run_case(renderer, how)
finally:
    xvfb.terminate()
    xvfb.wait()
    shutil.rmtree(work, ignore_errors=True)
if failures:
    sys.exit(1)
print("window destroyed: ok")
