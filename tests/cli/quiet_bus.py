#!/usr/bin/env python3
"""A session bus that accepts connections and never answers, not even the authentication: no
mode of the program waits on it for more than its deadline, and a stop signal ends a process
caught waiting on it, which saves, exits 0 and lets go of the data folder.

usage: quiet_bus.py TARNWICK"""
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

binary = sys.argv[1]
work = tempfile.mkdtemp(prefix="tarnwick-quiet-bus-")
failures = []


class QuietBus:
    """Takes every connection and reads what comes, answering nothing."""

    def __init__(self, path):
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        self.server.listen(16)
        self.address = "unix:path=" + path
        self.connections = []
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            conn, _ = self.server.accept()
            self.connections.append(conn)
            threading.Thread(target=self.drain, args=(conn,), daemon=True).start()

    @staticmethod
    def drain(conn):
        while conn.recv(4096):
            pass


bus = QuietBus(os.path.join(work, "bus"))
env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", DBUS_SESSION_BUS_ADDRESS=bus.address)
env.pop("TARNWICK_LOG", None)


def fail(case, why):
    failures.append(f"{case}: {why}")
    print(f"FAIL {case}: {why}")


def due_reminders(data, repeat):
    os.makedirs(data, exist_ok=True)
    reminder = {"id": 1, "due": 0, "repeat": repeat, "title": "Tarnwick", "message": "Your Daily Reward is ready!",
                "bigIcon": "", "color": 0, "sound": True, "vibrate": True, "lights": True}
    with open(os.path.join(data, "notifications.json"), "w") as f:
        json.dump({"pending": [reminder, dict(reminder, id=2)]}, f)


def wait_for_connection(before, p, case):
    """Until the process under test has connected to the bus (ten seconds at most)."""
    for _ in range(1000):
        if len(bus.connections) > before or p.poll() is not None:
            return True
        time.sleep(0.01)
    fail(case, "never connected to the bus")
    return False


def ended(p, seconds, case):
    """The process's status once it has ended within `seconds`; None (and killed) when it has not."""
    try:
        p.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        fail(case, f"still running after {seconds} s")
        return None
    return p.returncode


def folder_free(data, case):
    """A second copy may use the data folder: the one before has let go of it."""
    r = subprocess.run([binary, "automate", "--data-dir", data], input="quit\n", capture_output=True, text=True,
                       env=env, timeout=60)
    if r.returncode != 0:
        fail(case, f"the data folder is still held (automate exited {r.returncode}: {r.stderr.strip()})")


def saved(data, case):
    try:
        with open(os.path.join(data, "prefs.json")) as f:
            if "playerInfo" in json.load(f):
                return
    except (OSError, ValueError):
        pass
    fail(case, "the profile was not saved")


def start(case, args, repeat=None):
    """Starts the program on a data folder of the case's own (with two reminders due, unless
    `repeat` is None); its standard input and error are pipes. Returns the process, the folder
    and the bus's count of connections before it."""
    data = os.path.join(work, case.replace(" ", "-"))
    if repeat is not None:
        due_reminders(data, repeat)
    before = len(bus.connections)
    p = subprocess.Popen([binary] + args + ["--data-dir", data], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True, env=env)
    return p, data, before


# notify: two reminders due, one repeating. The bus holds the first for its deadline and is not
# asked for the second; the reminders move on as when they are shown; status 0.
case = "notify"
p, data, before = start(case, ["notify"], repeat=86400)
code = ended(p, 10, case)
err = p.stderr.read()
if code is not None:
    if code != 0:
        fail(case, f"exited {code}")
    if "took nothing in 1 s" not in err:
        fail(case, f"no word of the silent bus: {err!r}")
    if len(bus.connections) - before != 1:
        fail(case, f"{len(bus.connections) - before} connections for two reminders")
    with open(os.path.join(data, "notifications.json")) as f:
        pending = json.load(f)["pending"]
    if [r["id"] for r in pending] != [1, 2] or any(r["due"] == 0 for r in pending):
        fail(case, f"the reminders did not move on: {pending}")
    folder_free(data, case)

# The window: its screenshot is taken, the bus given up after its deadline and said so.
case = "screenshot"
shot = os.path.join(work, "shot.png")
p, data, before = start(case, ["--screenshot", shot, "--after", "0.5"])
code = ended(p, 30, case)
err = p.stderr.read()
if code is not None:
    if code != 0 or not os.path.exists(shot):
        fail(case, f"exited {code} without its screenshot: {err!r}")
    if "does not answer: this run goes without it" not in err:
        fail(case, f"no word of the silent bus: {err!r}")

# A stop signal ends a process caught waiting on the bus, promptly: notify in a reminder's wait
# (which ends on the signal, not at its deadline), the window in its first look at the bus,
# automate in a reminder's. Each exits 0 and lets go of the folder; the game saves.
modes = {"notify": ["notify", "--verbose"], "window": [], "automate": ["automate"]}
for mode, args in modes.items():
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        case = f"{mode} {sig.name}"
        p, data, before = start(case, args, repeat=86400)
        if mode == "automate":
            p.stdin.write("wait 3\nwait 100\n")
            p.stdin.flush()
        if not wait_for_connection(before, p, case):
            p.kill()
            p.wait()
            continue
        p.send_signal(sig)
        code = ended(p, 5, case)
        err = p.stderr.read()
        if code is None:
            continue
        if code != 0:
            fail(case, f"exited {code}")
        if mode == "notify" and "reminder not shown on the desktop: stopping" not in err:
            fail(case, f"the wait did not end on the signal: {err!r}")
        if mode != "notify":
            saved(data, case)
        folder_free(data, case)

# automate with a reminder due: the session goes on (the bus costs one deadline) to its end.
case = "automate script"
p, data, before = start(case, ["automate"], repeat=86400)
try:
    out, err = p.communicate("wait 3\ntap Dashboard/PlayNow\nwait 5\nquit\n", timeout=30)
except subprocess.TimeoutExpired:
    p.kill()
    out, err = p.communicate()
    fail(case, "the session froze")
answers = [json.loads(line) for line in out.splitlines() if line.startswith("{")]
if p.returncode != 0 or len(answers) != 4 or not answers[-1].get("quit"):
    fail(case, f"exited {p.returncode} after {answers}")
if "took nothing in 1 s" not in err:
    fail(case, f"no word of the silent bus: {err!r}")

for c in bus.connections:
    c.close()
subprocess.run(["rm", "-rf", work])
if failures:
    sys.exit(1)
print("quiet bus: ok")
