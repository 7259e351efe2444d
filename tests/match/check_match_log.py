#!/usr/bin/env python3
"""Checks a match log (one JSON object per line) against the rules of the game, independently
of the game's own code: the deal, the bidding, the hidden trump, every robot play, trick
winners, points, early ends, results and chips. The user's seat is free: whoever sits there
(the autoplayer, a careless player) is held to the rules only, not to the robots' choices.
Exits non-zero on the first broken rule."""
import json
import sys

SUITS = "SFLK"
POINTS = {8: 3, 7: 2, 6: 1, 5: 1}


def suit(c):
    if "F" in c:
        return "F"
    if "K" in c:
        return "K"
    if "S" in c:
        return "S"
    return "L"


def value(c):
    return int(c[2:])


def sort_key(c):
    return (SUITS.index(suit(c)), value(c))


class Broken(Exception):
    pass


def need(cond, what):
    if not cond:
        raise Broken(what)


def partner(s):
    return (s + 2) % 4


def team_a(s):
    return s % 2 == 0


# ---- the robots' card play, written out from the rules ----

def robot_choice(seat, hand, trick, trump, opened):
    """hand: list in list order; trick: [(seat, card, is_high)]; trump: suit or None.
    Returns a card, or None when the robot asks for the reveal."""
    T = trump
    if not trick:
        non_trump = [c for c in hand if suit(c) != T]
        if not non_trump:
            return hand[0]
        eights = [c for c in hand if value(c) == 8 and suit(c) != T]
        if eights:
            return eights[0]
        trumps = [c for c in hand if suit(c) == T]
        if trumps:
            return trumps[0]
        return non_trump[-1]
    n = len(trick)
    led = trick[0][1]
    led_suit = suit(led)

    def next_high(c):
        for h in hand:
            if suit(h) == suit(c) and value(h) >= value(c):
                return h
        return None

    def next_low(c):
        for h in hand:
            if suit(h) == suit(c) and value(h) <= value(c):
                return h
        return None

    partner_card = None
    partner_high = False
    for s, c, hi in trick:
        if s == partner(seat):
            partner_card, partner_high = c, hi
    if any(suit(h) == led_suit for h in hand):
        if n == 1:
            return [h for h in hand if suit(h) == led_suit][-1]
        prev_high = trick[2][2] if n == 3 else False
        if partner_high and not prev_high:
            return next_low(led) or next_high(led)
        c = next_high(led) or next_low(led)
        prev = trick[-1][1]
        if suit(prev) == suit(c) and value(prev) >= value(c):
            return next_high(prev) or next_low(prev)
        return c
    if not opened:
        return None
    if n == 3 and partner_card is not None and partner_high:
        copy = sorted(hand, key=sort_key)
        copy = sorted(copy, key=value)  # stable: ties keep S, F, L, K order
        nt = [c for c in copy if suit(c) != T]
        if nt:
            return nt[-1]
        return [c for c in copy if suit(c) == T][-1]
    trumps = [h for h in hand if suit(h) == T]
    return trumps[0] if trumps else hand[0]


def robot_band(hand):
    total = sum(value(c) for c in hand[: len(hand) // 2])
    if total >= 26:
        return 22
    if total >= 21:
        return 19
    return 16


def decided(bid, bidder, a, o):
    if a >= bid or o >= bid:
        return True
    if team_a(bidder):
        return o >= 1 and bid + o >= 28
    return a >= 1 and bid + a >= 28


def check(m):
    deal = m["deal"]
    # Robots that search are held to the rules only, as the user is; the call for the trump
    # stays the robots' own.
    free = m.get("robots") == "strong"
    need(len(deal) == 4 and all(len(h) == 8 for h in deal), "eight cards a seat")
    every = [c for h in deal for c in h]
    need(len(set(every)) == 32, "32 different cards")
    for h in deal:
        need(h == sorted(h, key=sort_key), f"hand not sorted: {h}")

    # Bidding.
    first = m["first_turn"]
    bids = m["bids"]
    highest, bidder, lap = 0, -1, 0
    tags = {}
    turn = first
    for i, (seat, bid) in enumerate(bids):
        need(seat == turn, f"bid {i} by seat {seat}, expected {turn}")
        if seat == first:
            lap += 1
        need(bid == 0 or 16 <= bid <= 28, f"bid {bid} out of range")
        if i == 0:
            need(bid > 0, "the first seat to bid must bid")
        if seat != 0 and not free:
            if lap != 1 or bidder == partner(seat):
                need(bid == 0, f"robot {seat} must pass (lap {lap}, bidder {bidder})")
            elif bid:
                b = robot_band(deal[seat])
                need(b <= bid <= b + 3 and bid > highest, f"robot {seat} bid {bid} outside its band {b}")
                need(bid <= b + 2 or highest == b + 2, f"robot {seat} bid {bid} without cause")
            else:
                b = robot_band(deal[seat])
                need(highest > b - 1, f"robot {seat} passed below its band")
        else:
            need(bid == 0 or bid > highest or highest == 0, "the user can only outbid")
        tags[seat] = bid
        if bid >= highest:
            highest, bidder = bid, seat
        turn = (seat + 1) % 4
        passes = sum(1 for v in tags.values() if v == 0)
        over = turn == bidder or highest > 27 or passes > 2
        need(over == (i == len(bids) - 1), f"bidding should {'end' if over else 'go on'} after bid {i}")
    need(m["highest_bid"] == highest and m["bidder"] == bidder, "highest bid and bidder")

    # Hidden trump: a robot lays the first card of its sorted hand; the user any of the four
    # cards it held before the bidding.
    hidden = m["hidden_trump"]
    if bidder == 0 or free:
        need(hidden in deal[bidder][:4], f"seat {bidder} hid {hidden}, not one of its first four cards")
    else:
        need(hidden == deal[bidder][0], f"hidden trump {hidden}, expected {deal[bidder][0]}")

    hands = [list(h) for h in deal]
    hands[bidder].remove(hidden)
    trump, opened = None, False
    a = o = 0
    leader = first
    tricks = m["tricks"]
    for k, t in enumerate(tricks):
        need(t["leader"] == leader, f"trick {k} led by {t['leader']}, expected {leader}")
        table = []  # (seat, card, is_high)
        reveal = t["reveal"]
        if reveal is not None:
            need(not opened, "the trump was revealed twice")
        for j, (seat, card) in enumerate(t["cards"]):
            need(seat == (leader + j) % 4, f"trick {k}: seat {seat} out of turn")
            if reveal is not None and not opened and len(reveal[1]) == j and reveal[0] == seat:
                if seat != 0:
                    need(robot_choice(seat, hands[seat], table, trump, opened) is None,
                         f"trick {k}: robot {seat} asked for the trump without cause")
                else:
                    led = suit(table[0][1]) if table else None
                    need(led is not None and (all(suit(c) != led for c in hands[0]) or
                                              all(suit(c) == led for c in hands[0])),
                         f"trick {k}: the user's hand asked for the trump without cause")
                opened, trump = True, suit(hidden)
                hands[bidder].append(hidden)
            need(card in hands[seat], f"trick {k}: seat {seat} does not hold {card}")
            if seat != 0 and not free:
                want = robot_choice(seat, hands[seat], table, trump, opened)
                need(want == card, f"trick {k}: robot {seat} played {card}, the rules give {want}")
            else:
                if table:
                    led = suit(table[0][1])
                    if any(suit(c) == led for c in hands[seat]):
                        need(suit(card) == led, f"trick {k}: seat {seat} did not follow suit")
            hands[seat].remove(card)
            if not table:
                high = True
            else:
                marked = next(x for x in table if x[2])
                high = suit(card) == suit(marked[1]) and value(card) >= value(marked[1])
                if high:
                    table = [(s, c, False) for s, c, _ in table]
            table.append((seat, card, high))
            if reveal is not None and not opened and len(reveal[1]) == j + 1 and reveal[0] == 0:
                # the user's hand rule: asked as the user's turn began or right after the play
                opened, trump = True, suit(hidden)
                hands[bidder].append(hidden)
        if reveal is not None and not opened and reveal[0] == 0:
            opened, trump = True, suit(hidden)
            hands[bidder].append(hidden)
        if t["winner"] is None:
            need(k == len(tricks) - 1, "only the last trick may be left on the table")
            nxt = (leader + len(t["cards"])) % 4
            need(nxt != 0 and not hands[nxt], "a trick left on the table needs a robot without cards")
            break
        need(len(t["cards"]) == 4, f"trick {k} collected with {len(t['cards'])} cards")
        cards = [c for _, c in t["cards"]]
        if opened and any(suit(c) == trump for c in cards):
            win_suit = trump
        else:
            win_suit = suit(cards[0])
        best = None
        for s, c in t["cards"]:
            if suit(c) == win_suit and (best is None or value(c) >= value(best[1])):
                best = (s, c)
        need(t["winner"] == best[0], f"trick {k}: winner {t['winner']}, expected {best[0]}")
        pts = sum(POINTS.get(value(c), 0) for c in cards)
        if not hands[0]:
            pts += 1
        need(t["points"] == pts, f"trick {k}: {t['points']} points, expected {pts}")
        if team_a(best[0]):
            a += pts
        else:
            o += pts
        leader = best[0]
        last = k == len(tricks) - 1
        need(decided(highest, bidder, a, o) == last or (last and not hands[0]),
             f"trick {k}: the match {'was' if decided(highest, bidder, a, o) else 'was not'} decided")
    need(m["score"] == [a, o], f"score {m['score']}, expected {[a, o]}")
    if len(tricks) == 8 and tricks[-1]["winner"] is not None:
        need(a + o == 29, f"a full match gives 29 points, got {a + o}")
    won = a >= highest if team_a(bidder) else o < highest
    need(m["user_team_won"] == won, "result")
    before, after = m["chips"]
    need(after == before - m["boot"] + (2 * m["boot"] if won else 0), f"chips {before} -> {after}")
    need(m["trump"] == (suit(hidden) if opened else None), "trump")


def main():
    path = sys.argv[1]
    count = 0
    with open(path) as f:
        for line in f:
            m = json.loads(line)
            try:
                check(m)
            except Broken as e:
                print(f"match {m.get('match')}: {e}")
                print(line)
                return 1
            count += 1
    if count == 0:
        print("no matches in the log")
        return 1
    print(f"{count} matches obey the rules")
    return 0


if __name__ == "__main__":
    sys.exit(main())
