"""Walks every screen of the game under `tarnwick automate` and keeps what each one shows.

Imported by the language tests; run alone (`tour.py TARNWICK DATA_DIR`) it prints each shown
text once, a line each, for looking over a language's screens.
"""
import json
import subprocess
import sys


class Game:
    def __init__(self, binary, data_dir, env=None, seed=7):
        self.proc = subprocess.Popen(
            [binary, "automate", "--data-dir", data_dir, "--seed", str(seed), "--now", "2030-01-10 12:00:00"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline()
        if not answer:
            raise RuntimeError("the game ended at: " + line)
        return json.loads(answer)

    def dump(self):
        return self.send("dump")

    def close(self):
        try:
            self.send("quit")
        except (RuntimeError, BrokenPipeError):
            pass
        self.proc.wait(timeout=60)


def shown(dump):
    """The shown nodes that carry a text."""
    return [n for n in dump.get("nodes", []) if n.get("text")]


def has(dump, path):
    return any(n["path"] == path for n in dump.get("nodes", []))


def find(dump, suffix):
    for n in dump.get("nodes", []):
        if n["path"].endswith(suffix):
            return n["path"]
    return None


def covered(dump):
    """Whether a popup, a dialog or an advert is over the lobby."""
    lobby = ("Dashboard/PlayNow", "Dashboard/Modes/", "Dashboard/Dock/", "Dashboard/WheelButton/")
    return any(n.get("interactable") and not n["path"].startswith(lobby) for n in dump.get("nodes", []))


def close_popup(game, seen=None, name=None):
    """Backs out to the bare lobby, an advert's close button included once it shows."""
    for _ in range(12):
        d = game.dump()
        if seen and any(n["path"].startswith("Adverts/") for n in shown(d)):
            seen(name + " advert", d)
        if not covered(d):
            return
        closers = [n["path"] for n in d["nodes"] if n.get("interactable") and (
            "/CloseAnchor/" in n["path"] or n["path"].lower().endswith("/close"))]
        game.send("tap " + closers[-1] if closers else "back")
        game.send("wait 3")


def close_advert(game):
    """Closes an advert over the screen once its close button shows."""
    for _ in range(8):
        d = game.dump()
        if not any(n["path"].startswith("Adverts/Interstitial/") for n in d.get("nodes", [])):
            return d
        closers = [n["path"] for n in d["nodes"] if n.get("interactable") and n["path"].startswith("Adverts/")
                   and n["path"].lower().endswith("/close")]
        if closers:
            game.send("tap " + closers[0])
        game.send("wait 2")
    return game.dump()


# Each step: a name, the lines that lead there from the lobby, and whether to go back after.
LOBBY_VISITS = [
    ("settings", ["tap Dashboard/Dock/settings", "wait 2"]),
    ("profile", ["tap Dashboard/Dock/profile", "wait 2"]),
    ("history", ["tap Dashboard/Dock/profile", "wait 2", "tap Dashboard/ScreenRoot/Profile/Popup/history", "wait 2"]),
    ("leaderboard", ["tap Dashboard/Dock/leaderboard", "wait 3"]),
    ("more games", ["tap Dashboard/Dock/moregame", "wait 3"]),
    ("rate us", ["tap Dashboard/Dock/rateUs", "wait 2"]),
    ("share", ["tap Dashboard/Dock/share", "wait 2"]),
    ("tables", ["tap Dashboard/Modes/playOnTable", "wait 2"]),
    ("custom stake", ["tap Dashboard/Modes/private", "wait 2"]),
    ("wheel", ["tap Dashboard/WheelButton/open", "wait 3"]),
]


def tour(game, seen):
    """Visits the screens, handing each dump to `seen(name, dump)`."""
    game.send("wait 3")
    seen("lobby", game.dump())
    for name, lines in LOBBY_VISITS:
        for line in lines:
            game.send(line)
        seen(name, game.dump())
        close_popup(game, seen, name)
    # The rules' pages, one after another.
    game.send("tap Dashboard/Dock/help")
    game.send("wait 2")
    d = game.dump()
    seen("rules", d)
    nxt = find(d, "/next")
    for page in range(5):
        if not nxt:
            break
        game.send("tap " + nxt)
        game.send("wait 1")
        seen("rules %d" % (page + 2), game.dump())
    close_popup(game)
    # Hi-Lo.
    game.send("tap Dashboard/Modes/hiloGame")
    game.send("wait 3")
    seen("hi-lo", game.dump())
    game.send("type Dashboard/ScreenRoot/HiLo/Popup/BetSelection/BetInputText 100")
    game.send("tap Dashboard/ScreenRoot/HiLo/Popup/BetSelection/playnow")
    game.send("wait 3")
    d = game.dump()
    seen("hi-lo guess", d)
    guesses = [n["path"] for n in d["nodes"] if n.get("interactable") and n["path"].startswith(
        "Dashboard/ScreenRoot/HiLo/") and "/CloseAnchor/" not in n["path"]]
    if guesses:
        game.send("tap " + guesses[0])
        game.send("wait 3")
        seen("hi-lo guessed", game.dump())
    close_popup(game, seen, "hi-lo")
    d = game.dump()
    if not has(d, "Dashboard/PlayNow"):
        game.send("wait 3")
    # A match, played by keys to its result.
    game.send("tap Dashboard/PlayNow")
    game.send("wait 4")
    seen("match", game.dump())
    result = None
    hinted = set()
    hint_texts = set()

    def hint(step):
        """A hint once at each step of the match: its words name a bid or a card."""
        if step not in hinted:
            game.send("key h")
            d = game.dump()
            # Not yet where the table has not opened the user's turn (the note may still show
            # the step before's words): tried again at the next.
            said = [n["text"] for n in shown(d) if n["path"].endswith("/HintNote/Text")]
            if said and said[0] not in hint_texts:
                hinted.add(step)
                hint_texts.add(said[0])
                seen("hint " + step, d)

    for _ in range(600):
        d = game.dump()
        paths = {n["path"]: n for n in d.get("nodes", [])}
        if any("Winner" in p or "Result" in p for p in paths):
            game.send("wait 3")
            result = game.dump()
            break
        bid = [p for p, n in paths.items() if "/BidPopup/Panel/" in p and n.get("interactable")]
        if bid:
            seen("bidding", d)
            hint("bidding")
            # The highest bid, so that the user lays the hidden trump; a pass when it is not open.
            top = [p for p in bid if p.endswith("/Bid28")]
            passes = [p for p in bid if p.endswith("/Pass")]
            game.send("tap " + (top or passes or bid)[0])
        elif any(p.endswith("/TrumpPanel/Title") for p in paths):
            seen("hidden trump", d)
            hint("hidden trump")
            game.send("key 1")
        elif any(p.startswith("Playing/Hands/Hand/") and p.count("/") == 3 and n.get("enabled")
                 for p, n in paths.items()):
            hint("play")
            # Only on the user's turn: between turns the arrows would take the focus to the header.
            game.send("key right")
            game.send("key return")
        game.send("wait 1")
    if result:
        seen("result", result)
        review = find(close_advert(game), "/Review")
        if review:
            game.send("tap " + review)
            # Worked out on a worker thread: its lines come once it is done.
            for _ in range(REVIEW_POLLS):
                d = game.dump()
                if any(n["path"].endswith("/ReviewPanel/Line1") for n in shown(d)):
                    break
                game.send("wait 1")
            seen("review", d)
    return result is not None


# A review takes well under a second of real time; each poll at least a frame's work.
REVIEW_POLLS = 400


if __name__ == "__main__":
    g = Game(sys.argv[1], sys.argv[2])
    texts = {}

    def keep(name, dump):
        for n in shown(dump):
            texts.setdefault(n["text"], (name, n["path"], n.get("untranslated", False)))

    done = tour(g, keep)
    g.close()
    for text, (name, path, untranslated) in texts.items():
        print(json.dumps({"screen": name, "path": path, "text": text, "untranslated": untranslated},
                         ensure_ascii=False))
    print("result reached" if done else "result NOT reached", file=sys.stderr)
