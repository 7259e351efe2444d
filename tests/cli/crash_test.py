#!/usr/bin/env python3
"""Kills the game with SIGKILL at random moments while it plays, and checks after every restart
that nothing the player saw settled was lost: the store reads back, the stored chips are the
chips of the last look at the profile or those of a boot or a payout that came after it, and the
game starts from exactly what was stored.

usage: crash_test.py TARNWICK [KILLS] [SEED]

The user's seat is played through `automate` as a person would: the highest bid on offer, then
the first card that may be played."""
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile

binary = sys.argv[1]
kills = int(sys.argv[2]) if len(sys.argv) > 2 else 300
rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")


class Session:
    def __init__(self, data, seed):
        self.p = subprocess.Popen([binary, "automate", "--data-dir", data, "--seed", str(seed)],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True, env=env)

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        answer = self.p.stdout.readline()
        if not answer:
            raise RuntimeError("automate ended")
        return json.loads(answer)

    def kill(self):
        self.p.send_signal(signal.SIGKILL)
        self.p.wait()


def stored_chips(data):
    path = os.path.join(data, "prefs.json")
    if not os.path.exists(path):
        raise SystemExit("nothing was stored: everything since the start is lost")
    with open(path) as f:
        prefs = json.load(f)  # a torn file fails here
    return json.loads(prefs["playerInfo"])["myInfo"]["chip"]


class Player:
    """Plays the user's seat and keeps what it saw: the chips in memory and in the store."""

    def __init__(self):
        self.seen = None  # the profile's chips at the last look
        self.boot = None  # the last boot seen taken: what a payout doubles

    def look(self, s):
        d = s.send("dump")
        chips = d["profile"]["myInfo"]["chip"]
        info = d["prefs"].get("playerInfo")
        if info is not None:
            stored = json.loads(info)["myInfo"]["chip"]
            if stored != chips:
                raise SystemExit(f"the store held {stored} while the player had {chips}: a change was not saved")
        if self.seen is not None and chips < self.seen:
            self.boot = self.seen - chips
        self.seen = chips
        return d

    def step(self, s):
        d = self.look(s)
        nodes = d["nodes"]
        if d["scene"] == "Dashboard":
            s.send("tap Dashboard/PlayNow")
        else:
            bids = [n["path"] for n in nodes if n["path"].startswith("Playing/BidPopup/Panel/Bid") and n.get("enabled")]
            cards = [n["path"] for n in nodes if n["path"].startswith("Playing/Hands/Hand/") and
                     n["path"].count("/") == 3 and n.get("enabled")]
            nxt = [n["path"] for n in nodes if n["path"] == "Playing/WinnerPopup/Popup/Next" and n.get("enabled")]
            if bids:
                s.send("tap " + bids[-1])
            elif cards:
                s.send("doubletap " + cards[0])
            elif nxt and rng.random() < 0.5:
                s.send("tap " + nxt[0])
        s.send("wait %.2f" % rng.uniform(0.1, 1.5))


def main():
    data = tempfile.mkdtemp(prefix="tarnwick-crash-")
    player = Player()
    stored = None
    try:
        for k in range(kills):
            s = Session(data, k + 1)
            first = s.send("dump")
            if stored is not None and first["profile"]["myInfo"]["chip"] != stored:
                raise SystemExit(f"kill {k}: the game started with {first['profile']['myInfo']['chip']}, "
                                 f"the store held {stored}")
            for _ in range(rng.randint(1, 40)):
                player.step(s)
            s.kill()
            stored = stored_chips(data)
            # After the last look at most one boot (the lobby chooses the stake, so any amount
            # the player could pay) or one payout of the boot last taken can have come.
            allowed = {player.seen}
            if player.boot:
                allowed.add(player.seen + 2 * player.boot)
            if 0 <= stored < player.seen:
                allowed.add(stored)
            if stored not in allowed:
                raise SystemExit(f"kill {k}: stored {stored}, but the player last had {player.seen}")
            if stored < player.seen:
                player.boot = player.seen - stored
            player.seen = stored
        print(f"{kills} kills: the store read back after each, and no settled chip was lost")
    finally:
        shutil.rmtree(data, ignore_errors=True)


main()
