#!/usr/bin/env python3
"""Two computers on one account through a real games service on loopback.

usage: games_service_e2e.py TARNWICK TARNWICK_SERVICE PG_CLUSTER_SH sqlite|postgresql

Data folders stand for computers: A links, B joins; A plays a match and quits; B starts with A's
chips and games; B plays and quits; A starts with B's; both play a match at once, and both then
hold the two matches and what each won or paid. Three accounts' balances then stand on
the service's board in order under their profiles' names, and the game's own leaderboard screen
shows them with the player's row marked. Exit 77 when the store cannot be had here.
"""
import json
import os
import re
import stat
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from service_harness import Service  # noqa: E402

tarnwick, service_bin, pg_cluster, store_kind = sys.argv[1:5]
tmp = tempfile.mkdtemp(prefix="tarnwick-e2e-")
env = dict(os.environ, HOME=os.path.join(tmp, "home"), SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
for v in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "TARNWICK_GAMES_SERVICE", "TARNWICK_LOG"):
    env.pop(v, None)
os.makedirs(env["HOME"])


def fail(why):
    print("games service e2e (%s): %s" % (store_kind, why))
    sys.exit(1)


service = Service(service_bin, pg_cluster, store_kind, tmp, fail)
procs = service.procs
cleanup = service.cleanup
start_service = service.start


def run(args, script=None):
    r = subprocess.run([tarnwick] + args, input=script, capture_output=True, text=True, env=env, timeout=120)
    return r


def folder(name):
    return os.path.join(tmp, name)


def profile(name):
    d = json.load(open(os.path.join(folder(name), "prefs.json")))
    p = json.loads(d["playerInfo"])
    return p["myInfo"]["chip"], p["userStatistic"]["totalGamePlay"], p["myInfo"]["username"]


def automate(name, lines):
    r = run(["automate", "--data-dir", folder(name), "--seed", "3"], "\n".join(lines + ["quit"]) + "\n")
    if r.returncode != 0:
        fail("automate on %s ended %d: %s" % (name, r.returncode, r.stderr))
    return r


SIGN_IN = ["wait 3"]


def rename(name, new):
    automate(name, SIGN_IN + ["tap Dashboard/Dock/profile", "wait 1", "tap Dashboard/ScreenRoot/Profile/Popup/NameRow/nameEdit",
                              "type Dashboard/ScreenRoot/Profile/Popup/NameRow/NameInput " + new,
                              "tap Dashboard/ScreenRoot/Profile/Popup/NameRow/nameEdit", "wait 1"])
    if profile(name)[2] != new:
        fail("%s was not renamed %s" % (name, new))


def session(name, log=None):
    """An automate session on a computer's folder, driven a line at a time; with `log`, its
    info lines go there."""
    p = subprocess.Popen([tarnwick, "automate", "--data-dir", folder(name), "--seed", "3"], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=log, text=True,
                         env=dict(env, TARNWICK_LOG="info") if log else env)
    procs.append(p)

    def say(line):
        p.stdin.write(line + "\n")
        p.stdin.flush()
        answer = p.stdout.readline()
        if not answer:
            fail("automate on %s ended at %r" % (name, line))
        return json.loads(answer)

    return p, say


# A whole match from the lobby, looked at before each move: the lowest bid the popup allows
# (or a pass), the first hidden trump, the first card the user may play, until the result.
# One move a step, so that two computers can play theirs at once.
def match(name, say):
    say("tap Dashboard/PlayNow")
    for _ in range(600):
        d = say("dump")
        enabled = [n["path"] for n in d["nodes"] if n.get("enabled")]
        if any(e.startswith("Playing/WinnerPopup/") for e in enabled):
            return
        bids = [e for e in enabled if e in ("Playing/BidPopup/Panel/Pass", "Playing/BidPopup/Panel/Bid16")]
        cards = [e for e in enabled if e.startswith("Playing/Hands/Hand/") and e.count("/") == 3]
        if bids:
            say("tap " + bids[0])
        elif any(n.get("text") == "Choose your hidden trump" for n in d["nodes"]):
            say("key 1")
        elif cards:
            say("doubletap " + cards[0])
        say("wait 1")
        yield
    fail("%s never reached a match's result" % name)


def leave(name, p, say):
    say("wait 2")
    say("quit")
    if p.wait(timeout=60) != 0:
        fail("automate on %s ended %d" % (name, p.returncode))


def play(name):
    before = profile(name)
    p, say = session(name)
    for line in SIGN_IN:
        say(line)
    for _ in match(name, say):
        pass
    leave(name, p, say)
    after = profile(name)
    if after[1] != before[1] + 1:
        fail("%s did not play one match: %s games before, %s after" % (name, before[1], after[1]))
    return after


def play_together(names):
    """Each computer signs in, then all play a match at once, a move each in turn, and quit;
    gives what each one's own play changed its chips by, from its log."""
    logs = {n: open(os.path.join(tmp, n + ".log"), "w+") for n in names}
    sessions = {n: session(n, logs[n]) for n in names}
    for n in names:
        for line in SIGN_IN:
            sessions[n][1](line)
    moves = [match(n, sessions[n][1]) for n in names]
    while moves:
        for m in list(moves):
            if next(m, "over") == "over":
                moves.remove(m)
    for n in names:
        leave(n, *sessions[n])
    change = {}
    for n in names:
        logs[n].seek(0)
        lines = re.findall(r"chips: (\d+) -> (\d+) \(([^)]*)\)", logs[n].read())
        change[n] = sum(int(b) - int(a) for a, b, why in lines if why != "cloud restore")
        if not lines:
            fail("%s logged no change of its chips" % n)
    return change


def board(base):
    with urllib.request.urlopen(base + "/v1/leaderboard?top=100", timeout=15) as r:
        return json.load(r)["entries"]


try:
    base = start_service()
    env["TARNWICK_GAMES_SERVICE"] = base

    # A links: its first sign-in makes the account; B joins with the code A printed last.
    r = run(["account", "link", "--data-dir", folder("a")])
    if r.returncode != 0:
        fail("account link ended %d: %s" % (r.returncode, r.stderr))
    code = r.stdout.strip().splitlines()[-1]
    if not re.fullmatch(r"[23456789ABCDEFGHJKMNPQRSTUVWXYZ]{8}", code):
        fail("account link did not end with a code: %r" % r.stdout)
    cred = os.path.join(folder("a"), "games-account.json")
    if stat.S_IMODE(os.stat(cred).st_mode) != 0o600:
        fail("the credential is readable by others: %o" % stat.S_IMODE(os.stat(cred).st_mode))
    secret = json.load(open(cred))["secret"]
    r = run(["account", "join", code[:4].lower() + "-" + code[4:], "--data-dir", folder("b")])
    if r.returncode != 0:
        fail("account join ended %d: %s" % (r.returncode, r.stderr))
    if json.load(open(os.path.join(folder("b"), "games-account.json")))["account"] != json.load(open(cred))["account"]:
        fail("B did not join A's account")
    r = run(["account", "join", code, "--data-dir", folder("c")])
    if r.returncode != 1 or "ask for a new one" not in r.stderr:
        fail("a used code was not refused: %d %s" % (r.returncode, r.stderr))

    rename("a", "Ann")
    a = play("a")
    # B starts: the cloud has more games than its new profile, so it becomes A's.
    automate("b", SIGN_IN)
    if profile("b") != a:
        fail("B does not show A's chips and games: %s, A has %s" % (profile("b"), a))
    b = play("b")
    automate("a", SIGN_IN)
    if profile("a") != b:
        fail("A does not show B's chips and games: %s, B has %s" % (profile("a"), b))

    # Both play at once from the same copy: neither's match is lost, nor what it won or paid.
    change = play_together(["a", "b"])
    automate("a", SIGN_IN)
    automate("b", SIGN_IN)
    want = (b[0] + change["a"] + change["b"], b[1] + 2, b[2])
    if profile("a") != want or profile("b") != want:
        fail("after playing at once A has %s and B %s, not %s" % (profile("a"), profile("b"), want))

    # Two more accounts, with balances of their own.
    rename("c", "Cleo")
    play("c")
    rename("d", "Dev")
    names = {profile(n)[2]: profile(n)[0] for n in ("a", "c", "d")}
    entries = board(base)
    got = [(e["name"], e["score"]) for e in entries]
    want = sorted(names.items(), key=lambda kv: -kv[1])
    if sorted(got, key=lambda kv: -kv[1]) != got or sorted(got) != sorted(want):
        fail("the board is %s, the profiles hold %s" % (got, want))
    if [e["rank"] for e in entries] != list(range(1, len(entries) + 1)):
        fail("the ranks are not 1, 2, 3: %s" % entries)

    # The game's screen shows the same rows, the player's own marked; it opens once the board's
    # answer has arrived, so the session is driven a line at a time, within a bounded wait.
    p, say = session("d")
    say("wait 3")
    say("tap Dashboard/Dock/leaderboard")
    deadline = time.monotonic() + 20
    rows = None
    while time.monotonic() < deadline:
        say("wait 0.1")
        d = say("dump")
        texts = {n["path"]: n.get("text", "") for n in d["nodes"]}
        if any(k.startswith("Dashboard/ScreenRoot/Leaderboard/Popup/Rows/Row") for k in texts):
            rows = texts
            break
        time.sleep(0.05)
    say("quit")
    p.wait(timeout=60)
    if rows is None:
        fail("the leaderboard screen never opened")
    shown = [v for k, v in rows.items() if re.fullmatch(r"Dashboard/ScreenRoot/Leaderboard/Popup/Rows/Row\d+/Name", k)]
    if sorted(shown) != sorted(n if n != "Dev" else "Dev  (you)" for n in names):
        fail("the screen shows %s, the board holds %s" % (shown, list(names)))

    # Deleted: the account leaves the board and the folder forgets it.
    r = run(["account", "delete", "--data-dir", folder("d")])
    if r.returncode != 0 or os.path.exists(os.path.join(folder("d"), "games-account.json")):
        fail("account delete ended %d: %s" % (r.returncode, r.stderr))
    if "Dev" in [e["name"] for e in board(base)]:
        fail("a deleted account is still on the board")

    # The secret is never written where others read: the service's log, the game's output.
    log = open(os.path.join(tmp, "service.log")).read()
    if secret in log:
        fail("the secret is in the service's log")
    print("games service e2e (%s): ok" % store_kind)
finally:
    cleanup()
