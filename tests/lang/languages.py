"""The game in the player's language: the catalogs, a German and a Japanese run, English and C
unchanged, the choice in Settings, and figures that no language changes.

languages.py TARNWICK PO_FOLDER
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tour  # noqa: E402

BINARY, PO = sys.argv[1], sys.argv[2]
LANGUAGES = ["de", "es", "fr", "ja"]
failures = []
passed = []


def check(ok, what):
    if ok:
        passed.append(what)
    else:
        failures.append(what)
        print("FAIL:", what)


def expect(texts, path, want, what):
    check(texts.get(path) == want, "%s: %r, not %r" % (what, texts.get(path), want))


def entries(path):
    """msgid -> msgstr of a .po or .pot file, the header left out."""
    text = open(path, encoding="utf-8").read()
    found = {}
    for m in re.finditer(r'^msgid ((?:"(?:[^"\\]|\\.)*"\s*)+)msgstr ((?:"(?:[^"\\]|\\.)*"\s*)+)', text, re.M):
        def joined(s):
            return "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', s))
        msgid = joined(m.group(1))
        if msgid:
            found[msgid] = joined(m.group(2))
    return found


def env(**names):
    e = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
    e.update(names)
    return e


def lobby(data_dir, **names):
    g = tour.Game(BINARY, data_dir, env(**names))
    g.send("wait 3")
    d = g.dump()
    g.close()
    return {n["path"]: n["text"] for n in tour.shown(d)}


# The catalogs: each compiles under msgfmt's checks (placeholders included) and translates
# exactly the template's texts, every one.
template = entries(os.path.join(PO, "tarnwick.pot"))
check(len(template) > 100, "the template holds the game's texts")
for lang in LANGUAGES:
    po = os.path.join(PO, lang + ".po")
    r = subprocess.run(["msgfmt", "--check", "-o", os.devnull, po], capture_output=True, text=True)
    check(r.returncode == 0, "msgfmt --check %s: %s" % (lang, r.stderr.strip()))
    have = entries(po)
    check(set(have) == set(template), "%s.po has the template's texts: missing %s, extra %s" % (
        lang, sorted(set(template) - set(have))[:5], sorted(set(have) - set(template))[:5]))
    check(all(have.values()), "%s.po leaves none untranslated: %s" % (
        lang, [k for k, v in have.items() if not v][:5]))

with tempfile.TemporaryDirectory() as tmp:
    # Every screen of the tour in German and Japanese: no text the player reads is left in
    # English, so a new text without a translation is caught here.
    for lang, locale in (("de", "de_DE.UTF-8"), ("ja", "ja_JP.UTF-8")):
        g = tour.Game(BINARY, os.path.join(tmp, "tour-" + lang), env(LANG=locale))
        untranslated = []
        screens = {}

        def seen(screen, dump):
            screens.setdefault(screen, {}).update({n["path"]: n["text"] for n in tour.shown(dump)})
            for n in tour.shown(dump):
                if n.get("untranslated"):
                    untranslated.append("%s: %s %r" % (screen, n["path"], n["text"]))

        reached = tour.tour(g, seen)
        g.close()
        check(reached, "the %s tour reaches a match's result" % lang)
        check(not untranslated, "every text is in %s:\n  %s" % (lang, "\n  ".join(untranslated[:20])))
        for screen in ("hidden trump", "hint bidding", "hint hidden trump", "hint play", "review"):
            check(screen in screens, "the %s tour reaches the %s" % (lang, screen))
        hints = [t for s, texts in screens.items() if s.startswith("hint ") for p, t in texts.items()
                 if p.endswith("/HintNote/Text")]
        check(len(hints) >= 3, "%s hints are shown: %r" % (lang, hints))
        review = {p: t for p, t in screens.get("review", {}).items() if "/ReviewPanel/Line" in p}
        check(len(review) > 3, "the %s review is worked out: %r" % (lang, review))
        # The review's lines and the hints are put together from patterns, so the dump cannot
        # flag them: none may read as the English ones do.
        english = re.compile(r"\b(?:led|took|engine|you|Bidding|Trick|pass|Hint|bid|play|lay)\b")
        check(not [t for t in hints + list(review.values()) if english.search(t)],
              "the %s review and hints have no English: %r" % (
                  lang, [t for t in hints + list(review.values()) if english.search(t)][:5]))
        if lang == "de":
            # Bube and Dame: a jack or queen named with English letters is an English card name.
            check(not [t for t in hints + list(review.values()) if re.search("[JQ][\u2660\u2663\u2665\u2666]", t)],
                  "German names its cards in German letters")

    german = lobby(os.path.join(tmp, "de"), LANG="de_DE.UTF-8")
    expect(german, "Dashboard/PlayNow/Label", "Jetzt spielen", "the German lobby")
    expect(german, "Dashboard/Header/Chips/Amount", "150.000", "German chips")
    expect(german, "Dashboard/PlayNow/Stake", "Einsatz 10.000", "the German stake")
    french = lobby(os.path.join(tmp, "fr"), LANGUAGE="fr", LANG="en_GB.UTF-8")
    expect(french, "Dashboard/Header/Chips/Amount", "150\u202f000", "French chips")

    # English and C are the game's own texts, whatever LANGUAGE says under C.
    c = lobby(os.path.join(tmp, "c"), LC_ALL="C", LANGUAGE="de")
    english = lobby(os.path.join(tmp, "en"), LANG="en_US.UTF-8")
    check(c == english, "C and English show the same lobby")
    check(c.get("Dashboard/PlayNow/Label") == "Play Now" and c.get("Dashboard/Header/Chips/Amount") == "150,000",
          "C lobby: %r %r" % (c.get("Dashboard/PlayNow/Label"), c.get("Dashboard/Header/Chips/Amount")))

    # Settings: the desktop's language, then English, then German, stored and shown at once,
    # and kept for the next start whatever the desktop says.
    folder = os.path.join(tmp, "choice")
    g = tour.Game(BINARY, folder, env(LANG="C"))
    g.send("wait 3")
    g.send("tap Dashboard/Dock/settings")
    g.send("wait 2")
    row = "Dashboard/ScreenRoot/Settings/Popup/languageRow/"
    texts = {n["path"]: n["text"] for n in tour.shown(g.dump())}
    expect(texts, row + "Line", "As the desktop: English", "the desktop's language")
    g.send("tap " + row + "languageNext")
    g.send("tap " + row + "languageNext")
    g.send("wait 1")
    texts = {n["path"]: n["text"] for n in tour.shown(g.dump())}
    expect(texts, row + "Label", "Sprache", "the row's caption at once")
    expect(texts, row + "Line", "Deutsch", "the language chosen")
    expect(texts, "Dashboard/PlayNow/Label", "Jetzt spielen", "the lobby under the popup")
    expect(texts, "Dashboard/Header/Chips/Amount", "150.000", "the lobby's chips at once")
    stored = g.send("pref language")
    check(stored.get("value") == "de", "the choice is stored: %r" % stored)
    g.close()
    again = lobby(folder, LANG="C")
    expect(again, "Dashboard/Header/Chips/Amount", "150.000", "the next start")

    # A simulation's figures and match log are the same in every language.
    runs = []
    for name, e in (("c", env(LC_ALL="C")), ("de", env(LANG="de_DE.UTF-8", LANGUAGE="de"))):
        log = os.path.join(tmp, "sim-%s.log" % name)
        r = subprocess.run([BINARY, "simulate", "--matches", "20", "--seed", "3", "--jobs", "1", "--log", log],
                           capture_output=True, text=True, env=e, timeout=120)
        check(r.returncode == 0, "simulate in %s: %s" % (name, r.stderr[-300:]))
        # The speed is the machine's, not the run's.
        figures = [line for line in r.stdout.splitlines() if "per second" not in line]
        runs.append((figures, open(log, "rb").read() if os.path.exists(log) else b""))
    check(runs[0] == runs[1] and runs[0][1], "simulate's figures and log do not change with the language")

print("%d passed, %d failed" % (len(passed), len(failures)))
sys.exit(1 if failures else 0)
