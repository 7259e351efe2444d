#!/usr/bin/env python3
"""`tarnwick notify` on a private session bus with a stand-in notification daemon. Each reminder
names the game's desktop entry and offers to play; a click on one starts the game on the same
data folder (detached: notify has ended by then), and the next run replaces each reminder's own
notification. A notification closed unclicked ends the wait and starts nothing.

usage: notify_click.py TARNWICK FAKE_NOTIFICATIONS
exit status 77 (a skip) when dbus-daemon is not installed."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

binary, fake = sys.argv[1], sys.argv[2]
if not shutil.which("dbus-daemon"):
    print("skipped: dbus-daemon is not installed (scripts/install-deps.sh installs it)")
    sys.exit(77)

work = tempfile.mkdtemp(prefix="tarnwick-notify-click-")
failures = []


def fail(case, why):
    failures.append(f"{case}: {why}")
    print(f"FAIL {case}: {why}")


bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
address = bus.stdout.readline().strip()
# No display: a game started from a click boots on the data folder, finds no window to open and
# ends by itself.
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TARNWICK_LOG")}
env.update(DBUS_SESSION_BUS_ADDRESS=address, SDL_AUDIODRIVER="dummy")
data = os.path.join(work, "data")
store = os.path.join(data, "notifications.json")
messages = {1: "Your Daily Reward is ready!", 2: "Come back for a spin"}


def make_due():
    """Both reminders due now, repeating daily; what the store knew of them is kept."""
    os.makedirs(data, exist_ok=True)
    known = {}
    if os.path.exists(store):
        with open(store) as f:
            known = json.load(f)
    pending = [{"id": i, "due": 0, "repeat": 86400, "title": "Tarnwick", "message": m, "bigIcon": "", "color": 0,
                "sound": True, "vibrate": True, "lights": True} for i, m in messages.items()]
    with open(store, "w") as f:
        json.dump(dict(known, pending=pending), f)


def daemon(mode, first_id):
    d = subprocess.Popen([fake, address, mode, str(first_id)], stdout=subprocess.PIPE, text=True)
    if d.stdout.readline().strip() != "ready":
        d.kill()
        sys.exit("the stand-in notification daemon did not start")
    return d


def notify(case, mode, first_id):
    """One run of notify against a daemon in `mode`; its status, log and what the daemon was
    asked, by message."""
    d = daemon(mode, first_id)
    # A file, not a pipe: a game started from a click keeps notify's standard error open.
    log_path = os.path.join(work, case + ".log")
    with open(log_path, "w") as log:
        started = time.time()
        p = subprocess.Popen([binary, "notify", "--data-dir", data, "--verbose"], stderr=log, stdout=log, env=env)
        try:
            p.wait(timeout=30)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
            fail(case, "notify did not end")
        took = time.time() - started
    d.terminate()
    asked = [json.loads(line) for line in d.communicate()[0].splitlines() if line.startswith("{")]
    with open(log_path) as f:
        text = f.read()
    if p.returncode != 0:
        fail(case, f"notify exited {p.returncode}: {text[-400:]!r}")
    return text, {a["body"]: a for a in asked}, took


def folder_free():
    """True once no copy of the game holds the data folder (thirty seconds at most)."""
    for _ in range(300):
        r = subprocess.run([binary, "automate", "--data-dir", data], input="quit\n", capture_output=True, text=True,
                           env=env, timeout=60)
        if r.returncode == 0:
            return True
        time.sleep(0.1)
    return False


icon = os.path.join(data, "icon.png")


def game_started(case):
    """The game started from a click boots on the folder (it writes the icon it shares) and ends,
    having no display, letting go of the folder (thirty seconds at most)."""
    for _ in range(300):
        if os.path.exists(icon):
            break
        time.sleep(0.1)
    else:
        fail(case, "the game started from the click never opened the data folder")
    if not folder_free():
        fail(case, "the data folder is still held")


# A click: the game is started on the folder, after notify has let go of it.
case = "click"
make_due()
text, asked, _ = notify(case, "click", 41)
if sorted(asked) != sorted(messages.values()):
    fail(case, f"the daemon was asked {asked}")
for body, a in asked.items():
    if a["replaces"] != 0:
        fail(case, f"{body!r} replaced {a['replaces']} the first time")
    if a["actions"] != ["default", "Play"]:
        fail(case, f"{body!r} offered {a['actions']}")
    if a.get("desktop-entry") != "org.tarnwick.Tarnwick":
        fail(case, f"{body!r} named the desktop entry {a.get('desktop-entry')!r}")
if "the game is started from a notification" not in text:
    fail(case, f"no game started: {text[-400:]!r}")
game_started(case)
first_ids = {body: a["id"] for body, a in asked.items()}

# Run by a systemd unit (the timer's service): the game goes to a scope of its own through
# systemd-run, here one that notes its words and runs the rest.
case = "click under systemd"
tools = os.path.join(work, "bin")
os.makedirs(tools)
words = os.path.join(work, "systemd-run.words")
with open(os.path.join(tools, "systemd-run"), "w") as f:
    f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" > {words}\nwhile [ "$1" != "--" ]; do shift; done\nshift\nexec "$@"\n')
os.chmod(os.path.join(tools, "systemd-run"), 0o755)
saved_env = dict(env)
env.update(INVOCATION_ID="0123456789abcdef0123456789abcdef", PATH=tools + os.pathsep + env.get("PATH", ""))
os.remove(icon)
make_due()
text, asked, _ = notify(case, "click", 41)
env = saved_env
if "in a scope of its own" not in text:
    fail(case, f"not started through systemd-run: {text[-400:]!r}")
game_started(case)
try:
    with open(words) as f:
        given = f.read().split("\n")[:-1]
except OSError:
    given = []
if given[:5] != ["--user", "--scope", "--quiet", "--", os.path.realpath(binary)] or given[5:] != ["--data-dir", data]:
    fail(case, f"systemd-run was given {given}")
first_ids = {body: a["id"] for body, a in asked.items()}

# The next run: each reminder replaces its own notification; closed unclicked, nothing starts and
# the wait ends with it.
case = "close"
make_due()
text, asked, took = notify(case, "close", 100)
for body, a in asked.items():
    if a["replaces"] != first_ids.get(body):
        fail(case, f"{body!r} replaced {a['replaces']}, not its own {first_ids.get(body)}")
if "the game is started" in text:
    fail(case, "a game was started without a click")
if took >= 5:
    fail(case, f"notify waited {took:.1f} s for notifications already closed")

bus.terminate()
bus.wait()
shutil.rmtree(work, ignore_errors=True)
if failures:
    sys.exit(1)
print("notify click: ok")
