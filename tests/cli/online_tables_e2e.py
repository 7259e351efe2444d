#!/usr/bin/env python3
"""A private online table played from two computers through a real games service on loopback.

usage: online_tables_e2e.py TARNWICK TARNWICK_SERVICE PG_CLUSTER_SH sqlite|postgresql

Data folders stand for computers: A opens a table, B joins, A seats them as partners with two
robots and deals; both play their seats with "tarnwick online play". B is killed (SIGKILL)
mid-match and started again, and takes its seat back to the end. The next match B plays
carelessly: every move it makes is refused or counts. Neither client ever prints or keeps a card
the other's seat holds. Exit 77 when the store cannot be had here.
"""
import base64
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from service_harness import Service  # noqa: E402

tarnwick, service_bin, pg_cluster, store_kind = sys.argv[1:5]
tmp = tempfile.mkdtemp(prefix="tarnwick-online-")
env = dict(os.environ, HOME=os.path.join(tmp, "home"))
for v in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "TARNWICK_GAMES_SERVICE", "TARNWICK_LOG"):
    env.pop(v, None)
os.makedirs(env["HOME"])
CARD = re.compile(r"\b[SFLK]_[1-8]\b")


def fail(why):
    print("online tables e2e (%s): %s" % (store_kind, why))
    sys.exit(1)


service = Service(service_bin, pg_cluster, store_kind, tmp, fail)


def folder(name):
    return os.path.join(tmp, name)


def online(name, *args, status=0):
    r = subprocess.run([tarnwick, "online", *args, "--data-dir", folder(name)], capture_output=True, text=True,
                       env=env, timeout=60)
    if r.returncode != status:
        fail("online %s on %s ended %d (not %d): %s%s" % (" ".join(args), name, r.returncode, status, r.stdout,
                                                          r.stderr))
    return r.stdout


class Player:
    """A running "tarnwick online play", its lines read as they come."""

    def __init__(self, name, code, *extra):
        self.p = subprocess.Popen([tarnwick, "online", "play", code, "--data-dir", folder(name), *extra],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        service.procs.append(self.p)
        self.lines = []

    def until(self, pattern, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            line = self.p.stdout.readline()
            if not line:
                break
            self.lines.append(line.rstrip("\n"))
            if re.search(pattern, line):
                return line
        fail("the player never said %r; it said %s, then %s" % (pattern, self.lines, self.p.stderr.read()))

    def finish(self):
        # Through the same reader as until(): what it holds already is not lost. (ctest's time
        # limit ends a player that never stops.)
        rest, errors = self.p.stdout.read(), self.p.stderr.read()
        self.p.wait(timeout=60)
        self.lines += rest.splitlines()
        if self.p.returncode != 0:
            fail("online play ended %d: %s %s" % (self.p.returncode, self.lines, errors))
        return self.lines


def own_cards(lines):
    return {c for line in lines if line.startswith("your cards:") for c in CARD.findall(line)}


def leaks(held, lines):
    """The cards of `held` named in `lines` while they were not public yet."""
    public, out = set(), set()
    for line in lines:
        cards = set(CARD.findall(line))
        if re.match(r"(seat \d plays |the hidden trump is called: )", line):
            public |= cards
        else:
            out |= (cards & held) - public
    return out


def table_as(name, code):
    cred = json.load(open(os.path.join(folder(name), "games-account.json")))
    req = urllib.request.Request(base + "/v1/tables/" + code)
    token = base64.b64encode(("%s:%s" % (cred["account"], cred["secret"])).encode()).decode()
    req.add_header("Authorization", "Basic " + token)
    # The careless client may have spent this address's requests: wait as the service asks.
    for _ in range(10):
        try:
            with urllib.request.urlopen(req, timeout=15) as r:
                return json.load(r)
        except urllib.error.HTTPError as e:
            if e.code != 429:
                raise
            time.sleep(float(e.headers.get("Retry-After", "1")))
    fail("the service kept answering 429")


try:
    base = service.start()
    env["TARNWICK_GAMES_SERVICE"] = base

    code = online("a", "new", "--robots", "classic", "--turn", "15").strip().splitlines()[-1]
    if not re.fullmatch(r"[23456789ABCDEFGHJKMNPQRSTUVWXYZ]{6}", code):
        fail("online new did not end with a table's code: %r" % code)
    joined = online("b", "join", code.lower()[:3] + "-" + code[3:])
    member = re.search(r"as member (\d+)", joined)
    if not member:
        fail("online join did not say the member's number: %r" % joined)
    # Only the opener seats the table; then A and B are partners, robots opposite each other.
    online("b", "seat", code, "0", member.group(1), "robot", "robot", status=1)
    online("a", "seat", code, "0", "robot", member.group(1), "robot")

    # Both wait for the deal; B is killed mid-match and takes its seat back.
    a = Player("a", code)
    b = Player("b", code)
    a.until("playing match 1")
    b.until("playing match 1")
    online("a", "deal", code)
    # Killed in the bidding, B still plays a card of every trick after its restart.
    b.until(r"^you: (bid|pass)")
    b.p.send_signal(signal.SIGKILL)
    b.p.wait(timeout=20)
    first_b = b.lines
    b = Player("b", code)
    b.until("playing match 1")
    a_lines, b_lines = a.finish(), b.finish()
    for lines in (a_lines, b_lines):
        if not re.match(r"Match 1 over: your team (won|lost)|Match 1 over: the other team won", lines[-1]):
            fail("the match did not end: %s" % lines)
    if a_lines[-1] != b_lines[-1]:
        fail("partners saw different results: %r and %r" % (a_lines[-1], b_lines[-1]))
    if not any(line.startswith("you: play ") for line in b_lines):
        fail("B did not play its seat again after its restart: %s" % b_lines)
    t = table_as("b", code)
    if t["match"]["phase"] != "over" or t["seats"][2]["playedBy"] != "player":
        fail("B's seat is not its player's at the end: %s" % t["seats"])
    # Each of B's cards played in public was played by B itself or, while it was away, a robot.
    played_b = [p["card"] for p in t["match"]["played"] if p["seat"] == 2]
    said_b = [line.split()[-1] for line in first_b + b_lines if line.startswith("you: play ")]
    if not set(said_b) <= set(played_b):
        fail("B said it played %s; the table shows %s" % (said_b, played_b))

    # The next match at the same table: B presses anything.
    a = Player("a", code)
    b = Player("b", code, "--user", "careless")
    a.until("playing match 2")
    b.until("playing match 2")
    online("a", "deal", code)
    a2, b2 = a.finish(), b.finish()
    if not re.match(r"Match 2 over", b2[-1]) or a2[-1] != b2[-1]:
        fail("the careless match did not end alike: %r %r" % (a2[-1], b2[-1]))
    refused = [line for line in b2 if line.startswith("refused: ")]
    if not refused:
        fail("the careless client made no move the rules refused: %s" % b2)
    t = table_as("b", code)
    played_b = [p["card"] for p in t["match"]["played"] if p["seat"] == 2]
    said_b = [line.split()[-1] for line in b2 if line.startswith("you: play ")]
    if said_b != played_b[:len(said_b)] or not said_b:
        fail("the careless client's plays that counted are %s; the table shows %s" % (said_b, played_b))

    # What each client printed of cards: its own, or those played in public; never one its
    # partner held at the time.
    for mine, theirs, who in ((a_lines, first_b, "B"), (a_lines, b_lines, "B"), (a2, b2, "B"),
                              (first_b, a_lines, "A"), (b2, a2, "A")):
        if leaks(own_cards(mine), theirs):
            fail("%s named cards its partner held: %s" % (who, leaks(own_cards(mine), theirs)))
    # A stop signal while it waits for the next deal ends it at once and cleanly.
    a = Player("a", code)
    a.until("playing match 3 once it is dealt")
    a.p.send_signal(signal.SIGTERM)
    try:
        a.p.wait(timeout=10)
    except subprocess.TimeoutExpired:
        fail("online play did not end on SIGTERM within 10 s")
    rest, errors = a.p.stdout.read(), a.p.stderr.read()
    if a.p.returncode != 0 or not rest.startswith("Stopped:"):
        fail("online play ended %d on SIGTERM: %r %r" % (a.p.returncode, rest, errors))

    # Mistakes are told: a code that is none, a folder with no account, a table not joined.
    online("a", "play", "K7QH2", status=2)
    online("c", "play", code, status=1)
    online("c", "join", "ZZZZZZ", status=1)

    # And nothing of a match is kept in the data folders: only the account's credential.
    for name in ("a", "b"):
        for root, _, files in os.walk(folder(name)):
            for f in files:
                if CARD.search(open(os.path.join(root, f), errors="replace").read()):
                    fail("the data folder %s keeps cards in %s" % (name, f))
    print("online tables e2e (%s): ok" % store_kind)
finally:
    service.cleanup()
