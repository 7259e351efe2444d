#!/usr/bin/env bash
# `tarnwick history` on a fixture data folder: the table and the CSV, the matches the stored
# ledger holds and the file does not yet, a folder it reads and never changes, its statuses;
# and the full table's simulation recording every match it settles.
set -euo pipefail
bin="$1"
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

d="$t/data"
mkdir -p "$d"
cat >"$d/history.jsonl" <<'EOF'
{"seq":1,"date":"2030-05-01 20:15:00","boot":100,"bid":18,"bidder":3,"bidder_name":"Mei","score":[11,18],"won":false,"net":-100,"balance":149900}
{"seq":2,"date":"2030-05-01 20:21:40","boot":100,"bid":20,"bidder":0,"bidder_name":"Ann \"A\", jr","score":[21,7],"won":true,"net":100,"balance":150000}
{"seq":3,"date":"2030-05-02 09:00:05","boot":5000,"bid":16,"bidder":1,"bidder_name":"Kofi","score":[13,15],"won":true,"net":5000,"balance":155000}
EOF
# The ledger of the last save: match 3 is filed already, match 4 not yet.
python3 - "$d/prefs.json" <<'PY'
import json, sys
rec = lambda seq, boot, bid, bidder, name, score, won, net, bal: {
    "seq": seq, "date": "2030-05-02 09:04:00", "boot": boot, "bid": bid, "bidder": bidder, "bidder_name": name,
    "score": score, "won": won, "net": net, "balance": bal}
ledger = {"last": 4, "unfiled": [rec(3, 5000, 16, 1, "Kofi", [13, 15], True, 5000, 155000),
                                 rec(4, 5000, 22, 2, "Priya", [19, 9], False, -5000, 150000)]}
ledger["unfiled"][0]["date"] = "2030-05-02 09:00:05"
json.dump({"playerInfo": "{}", "matchHistory": json.dumps(ledger)}, open(sys.argv[1], "w"))
PY
before=$(cd "$d" && ls -la --time-style=+%s.%N && sha256sum ./*)

table=$("$bin" history --data-dir "$d")
expected=$(cat <<'EOF'
#  date                 table  bid  bidder             us  them  result    net  balance
1  2030-05-01 20:15:00    100   18  Mei (seat 3)       11    18  lost     -100   149900
2  2030-05-01 20:21:40    100   20  Ann "A", jr (you)  21     7  won      +100   150000
3  2030-05-02 09:00:05   5000   16  Kofi (seat 1)      13    15  won     +5000   155000
4  2030-05-02 09:04:00   5000   22  Priya (partner)    19     9  lost    -5000   150000

4 matches; win rate by table: 100: 50% of 2; 5000: 50% of 2
contracts as bidder: 1 made of 2 (50%); as defender: 1 set of 2 (50%)
EOF
)
[ "$table" = "$expected" ] || fail "the table reads:
$table"

csv=$("$bin" history --csv --data-dir="$d")
expected=$(cat <<'EOF'
seq,date,boot,bid,bidder_seat,bidder_name,user_points,opponent_points,won,net,balance
1,2030-05-01 20:15:00,100,18,3,Mei,11,18,false,-100,149900
2,2030-05-01 20:21:40,100,20,0,"Ann ""A"", jr",21,7,true,100,150000
3,2030-05-02 09:00:05,5000,16,1,Kofi,13,15,true,5000,155000
4,2030-05-02 09:04:00,5000,22,2,Priya,19,9,false,-5000,150000
EOF
)
[ "$csv" = "$expected" ] || fail "the CSV reads:
$csv"
# Every row has the header's eleven fields, as a CSV reader counts them.
python3 -c 'import csv,sys; rows=list(csv.reader(sys.stdin)); assert all(len(r)==11 for r in rows), rows; assert rows[2][5]=="Ann \"A\", jr"' <<<"$csv" ||
  fail "the CSV does not read back"
after=$(cd "$d" && ls -la --time-style=+%s.%N && sha256sum ./*)
[ "$before" = "$after" ] || fail "reading the history changed the folder"

# Nothing played yet; a folder that is not there; a history that is none; output that cannot
# be written.
mkdir "$t/new"
out=$("$bin" history --data-dir "$t/new")
[ "$out" = "No matches played yet." ] || fail "an empty folder printed: $out"
[ "$("$bin" history --csv --data-dir "$t/new")" = "seq,date,boot,bid,bidder_seat,bidder_name,user_points,opponent_points,won,net,balance" ] ||
  fail "an empty CSV is not its header alone"
set +e
"$bin" history --data-dir "$t/missing" >/dev/null 2>"$t/err"; s=$?
set -e
[ $s -eq 4 ] && grep -q "cannot read the data folder $t/missing" "$t/err" || fail "a missing folder gave $s: $(cat "$t/err")"
mkdir "$t/torn"
printf '{"seq":1,"date":"2030-05-01 20:15:00","boot":100,"bid":18,"bid' >"$t/torn/history.jsonl"
set +e
"$bin" history --data-dir "$t/torn" >"$t/out" 2>"$t/err"; s=$?
set -e
[ $s -eq 4 ] && grep -q "$t/torn/history.jsonl is not a readable match history" "$t/err" ||
  fail "a torn history gave $s: $(cat "$t/err")"
[ ! -s "$t/out" ] || fail "a torn history printed: $(cat "$t/out")"
[ "$(ls "$t/torn")" = "history.jsonl" ] || fail "the command moved or wrote something: $(ls "$t/torn")"
set +e
"$bin" history --data-dir "$d" >/dev/full 2>"$t/err"; s=$?
set -e
[ $s -eq 1 ] && grep -q "cannot write to standard output" "$t/err" || fail "a full standard output gave $s"

# The full table's simulation settles through the game's own path: every match recorded as its
# log tells it, the last balance the stored one, as many wins as the profile counts.
"$bin" simulate --matches 25 --seed 4 --data-dir "$t/sim" --log "$t/sim.log" >/dev/null
"$bin" history --csv --data-dir "$t/sim" >"$t/sim.csv"
python3 - "$t/sim.csv" "$t/sim/prefs.json" "$t/sim/history.jsonl" "$t/sim.log" <<'PY' || fail "the simulation's history does not match its profile"
import csv, json, sys
rows = list(csv.DictReader(open(sys.argv[1])))
for row, line in zip(rows, open(sys.argv[4])):
    m = json.loads(line)
    told = (int(row["bid"]), int(row["bidder_seat"]), [int(row["user_points"]), int(row["opponent_points"])],
            row["won"] == "true", int(row["net"]), int(row["boot"]), int(row["balance"]))
    logged = (m["highest_bid"], m["bidder"], m["score"], m["user_team_won"], m["chips"][1] - m["chips"][0], m["boot"],
              m["chips"][1])
    assert told == logged, (row, m)
prefs = json.load(open(sys.argv[2]))
profile = json.loads(prefs["playerInfo"])
assert [int(r["seq"]) for r in rows] == list(range(1, 26)), [r["seq"] for r in rows]
assert int(rows[-1]["balance"]) == profile["myInfo"]["chip"], (rows[-1], profile["myInfo"])
assert sum(r["won"] == "true" for r in rows) == profile["userStatistic"]["totalGameWon"]
assert json.loads(prefs["matchHistory"])["last"] == 25
assert len(open(sys.argv[3]).read().splitlines()) == 25, "the run's end filed every match"
PY
echo "history: ok"
