#!/usr/bin/env python3
"""Kills `automate` with SIGKILL (now and then SIGTERM) at random moments of a run of matches and starts it again each
time on the same data folder, and checks that the matches play on exactly as they would have:
the match log the sessions wrote one after another is byte for byte the log of the same run
played in one session, and the chips end the same. A kill lands anywhere - the lobby, the boot,
the bidding, the hidden trump, mid-trick, the result not yet settled - and the next start opens
the match where it stood.

usage: resume_test.py TARNWICK MATCHES SEED...

The user's seat is played as a person would: the highest bid on offer, then the first card that
may be played, and back to the lobby from the result: a start after a kill opens the lobby (or the
match in progress), so the uninterrupted run takes the same way to each next match."""
import json
import os
import random
import shutil
import signal
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import automate_session  # noqa: E402

binary = sys.argv[1]
matches = int(sys.argv[2])
seeds = [int(s) for s in sys.argv[3:]] or [1]
# No house adverts: what they cover and when is no part of a match.
env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", TARNWICK_ADS="off")
NOW = "2026-03-14 10:00:00"


class Session(automate_session.Session):
    def __init__(self, data, log, seed):
        super().__init__(binary, ["--data-dir", data, "--seed", str(seed), "--now", NOW, "--log", log], env)

    def terminate(self):
        """As the desktop ends a session: the game saves and exits."""
        self.p.send_signal(signal.SIGTERM)
        if self.p.wait(timeout=30) != 0:
            raise SystemExit(f"automate ended with {self.p.returncode} on SIGTERM")

    def quit(self):
        status = super().quit()
        if status != 0:
            raise SystemExit(f"automate ended with {status}")


def step(s):
    """One look and one move of the user's, if any is asked for; then a pause."""
    d = s.send("dump")
    enabled = [n["path"] for n in d["nodes"] if n.get("enabled")]
    bids = [p for p in enabled if p.startswith("Playing/BidPopup/Panel/Bid")]
    cards = [p for p in enabled if p.startswith("Playing/Hands/Hand/") and p.count("/") == 3]
    # A house advert, the lobby's offer after a loss or the rules a new player is shown, closed
    # once they may be: whether they come is chance or the screen's, never the cards'.
    closers = [p for p in enabled if ((p.startswith("Adverts/") or "/Alert/" in p) and p.endswith("/Close"))
               or p.endswith("Rules/Popup/CloseAnchor/close")]
    shown = {n["path"] for n in d["nodes"] if n.get("enabled") and n.get("alpha", 0) > 0.9}
    if closers:
        s.send("tap " + closers[0])
    elif d["scene"] == "Dashboard" and "Dashboard/PlayNow" in enabled:
        s.send("tap Dashboard/PlayNow")
    elif bids:
        s.send("tap " + bids[-1])
    elif cards:
        s.send("doubletap " + cards[0])
    elif "Playing/WinnerPopup/Popup/Lobby" in shown:
        s.send("tap Playing/WinnerPopup/Popup/Lobby")
    s.send("wait 1.5")
    return d


def logged(log):
    if not os.path.exists(log):
        return 0
    with open(log, "rb") as f:
        return f.read().count(b"\n")


def stored_chips(data):
    with open(os.path.join(data, "prefs.json")) as f:
        return json.loads(json.load(f)["playerInfo"])["myInfo"]["chip"]


def run(seed, rng, kill):
    """Plays `matches` matches, killed after a random number of steps each time when `kill`;
    returns the log's bytes, the chips stored and the number of kills."""
    data = tempfile.mkdtemp(prefix="tarnwick-resume-")
    log = os.path.join(data, "matches.jsonl")
    kills = 0
    try:
        while True:
            s = Session(data, log, seed)
            budget = rng.randint(3, 30) if kill else 10 ** 9
            while logged(log) < matches and budget > 0:
                step(s)
                budget -= 1
            if logged(log) >= matches:
                s.quit()
                break
            # Mostly killed outright; now and then stopped as a desktop stops it, which saves first.
            if rng.random() < 0.8:
                s.kill()
            else:
                s.terminate()
            kills += 1
        with open(log, "rb") as f:
            lines = f.read().split(b"\n")[:matches]
        return b"\n".join(lines), stored_chips(data), kills
    finally:
        shutil.rmtree(data, ignore_errors=True)


def unreadable(seed):
    """A match kept in a state that cannot be read is kept aside, and its boot comes back."""
    data = tempfile.mkdtemp(prefix="tarnwick-resume-bad-")
    log = os.path.join(data, "matches.jsonl")
    try:
        s = Session(data, log, seed)
        for _ in range(200):
            step(s)
            with open(os.path.join(data, "prefs.json")) as f:
                prefs = json.load(f)
            if "matchInProgress" in prefs:
                break
        s.kill()
        kept = json.loads(prefs["matchInProgress"])
        paid = stored_chips(data)
        if paid != kept["chipsBefore"] - kept["boot"]:
            raise SystemExit(f"the match in progress was kept without its boot: {paid}, {kept}")
        # Text that is no record, a value that is no text, and a record whose first decision the
        # table never asks for: the match is dealt again and the card is no answer to a bid.
        misfit = dict(kept, decisions=[["card", 0]])
        for damaged in ('{"boot": "ten"}', 17, json.dumps(misfit)):
            prefs["matchInProgress"] = damaged
            with open(os.path.join(data, "prefs.json"), "w") as f:
                json.dump(prefs, f)
            s = Session(data, log, seed)
            s.send("wait 3")
            d = s.send("dump")
            s.quit()
            chips = d["profile"]["myInfo"]["chip"]
            if chips != kept["chipsBefore"] or stored_chips(data) != chips:
                raise SystemExit(f"a kept match that cannot be read ({damaged!r}) gave back nothing: {chips}")
            with open(os.path.join(data, "prefs.json")) as f:
                prefs = json.load(f)
            if "matchInProgress" in prefs or "matchInProgressBoot" in prefs:
                raise SystemExit("the unreadable match is still kept after its boot came back")
            aside = [n for n in os.listdir(data) if n.startswith("matchInProgress")]
            if not aside and damaged != json.dumps(misfit):
                raise SystemExit("the unreadable match was not kept aside")
            if d["scene"] != "Dashboard":
                raise SystemExit(f"a match that cannot go on left the game in {d['scene']}")
            # Once more, with the boot taken again, for the next damage.
            prefs["matchInProgress"] = json.dumps(kept)
            prefs["matchInProgressBoot"] = str(kept["boot"])
            prefs["playerInfo"] = prefs["playerInfo"].replace(f'"chip":{chips}', f'"chip":{paid}', 1)
        print(f"seed {seed}: an unreadable match kept aside and its boot of {kept['boot']} given back")
    finally:
        shutil.rmtree(data, ignore_errors=True)


def main():
    unreadable(seeds[0])
    for seed in seeds:
        rng = random.Random(seed)
        whole, chips, _ = run(seed, rng, False)
        cut, cutChips, kills = run(seed, rng, True)
        if cut != whole:
            a, b = whole.split(b"\n"), cut.split(b"\n")
            bad = next(i for i in range(len(a)) if i >= len(b) or a[i] != b[i])
            raise SystemExit(f"seed {seed}: after {kills} kills match {bad + 1} was not played as it would have been:\n"
                             f"whole: {a[bad][:400]!r}\ncut:   {b[bad][:400] if bad < len(b) else b''!r}")
        # The run may have gone on a little past the last logged match in either: the chips the
        # last match left are what the log says.
        last = json.loads(whole.split(b"\n")[-1])["chips"][1]
        if json.loads(cut.split(b"\n")[-1])["chips"][1] != last:
            raise SystemExit(f"seed {seed}: the chips ended at {cutChips}, not {chips}")
        print(f"seed {seed}: {matches} matches, {kills} kills, the same log and chips ({last})")


main()
