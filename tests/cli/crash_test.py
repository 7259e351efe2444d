#!/usr/bin/env python3
"""Kills the game with SIGKILL at random moments while it plays, and checks after every restart
that nothing the player saw settled was lost: the store reads back, the stored chips are the
chips of the last look at the profile or those of a boot or a payout that came after it, and the
game starts from exactly what was stored. The history of matches reads back after every kill,
holds no match twice and none the stored profile has not settled, loses none it has, and the
restart files what the kill left in the store's ledger.

Then the daily bonus wheel: one free spin a day, ended by a kill (or a quit) at moments swept
across the spin, the prize's counter and coins, and collect. The store must hold the prize and
the day's use together or neither, and a restart that day must offer no second free spin.

usage: crash_test.py TARNWICK [KILLS] [SEED]

The user's seat is played through `automate` as a person would: the highest bid on offer, then
the first card that may be played."""
import datetime
import json
import os
import random
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import automate_session  # noqa: E402

binary = sys.argv[1]
kills = int(sys.argv[2]) if len(sys.argv) > 2 else 300
rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")


class Session(automate_session.Session):
    def __init__(self, data, seed, now=None):
        clock = ["--now", now] if now else []
        super().__init__(binary, ["--data-dir", data, "--seed", str(seed)] + clock, env)


def stored_prefs(data):
    path = os.path.join(data, "prefs.json")
    if not os.path.exists(path):
        raise SystemExit("nothing was stored: everything since the start is lost")
    with open(path) as f:
        return json.load(f)  # a torn file fails here


def stored_chips(data):
    return json.loads(stored_prefs(data)["playerInfo"])["myInfo"]["chip"]


def filed_history(data):
    path = os.path.join(data, "history.jsonl")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f]  # a torn line fails here


def check_history(data, moment):
    """The history as the store and the file hold it after a kill; the matches the next start
    must find filed."""
    filed = filed_history(data)
    seqs = [r["seq"] for r in filed]
    if seqs != sorted(set(seqs)):
        raise SystemExit(f"{moment}: the history holds a match twice or out of order: {seqs}")
    prefs = stored_prefs(data)
    ledger = json.loads(prefs.get("matchHistory", '{"last": 0, "unfiled": []}'))
    if seqs and seqs[-1] > ledger["last"]:
        raise SystemExit(f"{moment}: the history holds match {seqs[-1]}, the stored profile settled {ledger['last']}")
    merged = filed + [r for r in ledger["unfiled"] if not seqs or r["seq"] > seqs[-1]]
    if [r["seq"] for r in merged] != list(range(1, ledger["last"] + 1)):
        raise SystemExit(f"{moment}: settled matches missing from the history: {[r['seq'] for r in merged]}")
    profile = json.loads(prefs["playerInfo"]) if "playerInfo" in prefs else None
    if profile is None:
        return merged
    stats = profile["userStatistic"]
    if sum(r["won"] for r in merged) != stats["totalGameWon"]:
        raise SystemExit(f"{moment}: the history's wins are not the profile's {stats['totalGameWon']}")
    # Every boot taken settled: the chips are those after the last match.
    if merged and stats["totalGamePlay"] == len(merged) and merged[-1]["balance"] != profile["myInfo"]["chip"]:
        raise SystemExit(f"{moment}: the last match left {merged[-1]['balance']}, the profile holds "
                         f"{profile['myInfo']['chip']}")
    return merged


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
    history = []
    try:
        for k in range(kills):
            s = Session(data, k + 1)
            first = s.send("dump")
            if stored is not None and first["profile"]["myInfo"]["chip"] != stored:
                raise SystemExit(f"kill {k}: the game started with {first['profile']['myInfo']['chip']}, "
                                 f"the store held {stored}")
            if filed_history(data) != history:
                raise SystemExit(f"kill {k}: the restart did not file the history the store held")
            for _ in range(rng.randint(1, 40)):
                player.step(s)
            s.kill()
            stored = stored_chips(data)
            history = check_history(data, f"kill {k}")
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
        print(f"{kills} kills: the store read back after each, and no settled chip was lost; "
              f"{len(history)} matches in the history, each once")
    finally:
        shutil.rmtree(data, ignore_errors=True)


WHEEL = "Dashboard/DailyBonus/BonusWheel/Spinner"
FREE_SPIN = WHEEL + "/_wheelObj/freeSpinBtn/spin"
COLLECT = WHEEL + "/_optionsObj/collect"
PRIZES = {500, 1000, 1500, 2000, 2500, 5000, 7500, 10000}


def free_spin_moments():
    """(seconds from the spin's tap, seconds from collect's tap or None, quit rather than killed),
    jittered: the wheel turns for 4 to 4.8 s, the options panel slides in for 0.5 s, the prize is
    credited a second later while its counter runs for 2 s and its coins fly, and collect closes
    the popup in 1.4 s. A quit saves as the application quits (Ctrl+Q)."""
    j = rng.random
    spin = [(0.0, None, False), (1.0 + 2 * j(), None, True), (3.8 + 1.2 * j(), None, False), (5.0 + j(), None, False)]
    credit = [(5.4 + j(), None, False), (5.6 + j(), None, True), (6.5 + j(), None, True), (8.0 + 2 * j(), None, False)]
    collect = [(10.0, 0.0, False), (10.0, 0.3 + j(), True), (10.0, 1.5 + j(), False)]
    return spin + credit + collect


def free_spin_kills():
    data = tempfile.mkdtemp(prefix="tarnwick-wheel-crash-")
    day = datetime.date(2025, 3, 1)
    try:
        first = Session(data, 1, f"{day} 10:00:00")  # the first launch: no free spin that day
        first.send("wait 3")
        first.quit()
        used = True  # the first launch's day counts as the day of the last bonus
        moments = free_spin_moments()
        for k in range(len(moments) + 1):
            # A restart late on the day of the last spin: the game starts from the stored chips,
            # and offers that day's free spin only if the spin left no prize.
            s = Session(data, 100 + k, f"{day} 23:59:00")
            s.send("wait 3")
            d = s.send("dump")
            chips = d["profile"]["myInfo"]["chip"]
            offered = any(n["path"] == FREE_SPIN and n.get("enabled") for n in d["nodes"])
            if chips != stored_chips(data):
                raise SystemExit(f"{day}: the game started with {chips}, the store held {stored_chips(data)}")
            if offered == used:
                raise SystemExit(f"{day}: after a spin that {'paid' if used else 'paid nothing'}, the restart "
                                 f"{'offered' if offered else 'did not offer'} the day's free spin")
            if k == len(moments):
                s.quit()
                break
            # Past midnight the next day's spin is due (an offered popup is open already).
            s.send("wait 60")
            day += datetime.timedelta(days=1)
            if not offered:
                s.send("tap Dashboard/WheelButton/open")
                s.send("wait 1")
            if s.send("tap " + FREE_SPIN).get("hit") != FREE_SPIN:
                raise SystemExit(f"{day}: the day's free spin could not be pressed")
            after, collect, quit = moments[k]
            s.send("wait %.3f" % after)
            if collect is not None:
                s.send("tap " + COLLECT)
                s.send("wait %.3f" % collect)
            how = "quit" if quit else "killed"
            if quit:
                s.quit()
            else:
                s.kill()
            prefs = stored_prefs(data)
            paid = json.loads(prefs["playerInfo"])["myInfo"]["chip"] - chips
            used = prefs.get("LaunchDate", "").startswith(str(day))
            moment = f"{day}, {how} {after:.2f} s into the spin"
            if collect is not None:
                moment += f" and {collect:.2f} s after collect"
            if paid != 0 and paid not in PRIZES:
                raise SystemExit(f"{moment}: the store gained {paid} chips, not one prize")
            if (paid != 0) != used:
                raise SystemExit(f"{moment}: the store holds " +
                                 ("the prize but not the day's use" if paid else "the day's use but not its prize"))
        print(f"{len(moments)} free spins ended at moments across the spin and collect: "
              "each prize stored once, with the day's use")
    finally:
        shutil.rmtree(data, ignore_errors=True)


main()
free_spin_kills()
