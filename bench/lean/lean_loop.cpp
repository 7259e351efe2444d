// The yardstick of the rules-only table: the same matches as `tarnwick simulate --table none`
// (Classic robots in every seat, the same shuffles and bids from the same seed), written as one
// plain loop over bytes, with nothing of the game's own code. It prints the run's figures in
// the game's words, so bench/rules_only_pace.sh can tell the two played the same matches before
// it compares their times.
//
// usage: tarnwick_lean_loop [--matches N] [--seed S] [--boot B] [--chips C]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// ---- Draws: PCG32, one stream a match, keyed by the seed and the match's number ----

struct Draws {
  uint64_t state = 0, inc = 0;
  uint32_t Next() {
    const uint64_t old = state;
    state = old * 6364136223846793005ULL + inc;
    const auto x = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    return (x >> rot) | (x << ((-rot) & 31u));
  }
  void Seed(uint64_t seed, uint64_t stream) {
    state = 0;
    inc = (stream << 1u) | 1u;
    Next();
    state += seed;
    Next();
  }
  uint32_t Below(uint32_t bound) {
    const uint32_t threshold = (0u - bound) % bound;
    for (;;)
      if (uint32_t r = Next(); r >= threshold) return r % bound;
  }
};

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// ---- Cards: suit * 8 + value - 1, so byte order is hand order ----

constexpr int kNone = -1;
int Suit(int c) { return c >> 3; }
int Value(int c) { return (c & 7) + 1; }
int Points(int c) {
  static const int kPoints[8] = {0, 0, 0, 0, 1, 1, 2, 3};
  return kPoints[c & 7];
}
int Partner(int seat) { return seat ^ 2; }
int Team(int seat) { return seat & 1; }

struct Hand {
  uint8_t card[8];
  int n;
  int Find(int suit, bool last) const {
    int found = kNone;
    for (int i = 0; i < n; ++i)
      if (Suit(card[i]) == suit) {
        found = card[i];
        if (!last) break;
      }
    return found;
  }
  bool Has(int suit) const { return Find(suit, false) != kNone; }
  int CountSuit(int suit) const {
    int k = 0;
    for (int i = 0; i < n; ++i) k += Suit(card[i]) == suit;
    return k;
  }
  // The first card of `of`'s suit at least (or at most) as high as it.
  int Above(int of) const {
    for (int i = 0; i < n; ++i)
      if (Suit(card[i]) == Suit(of) && Value(card[i]) >= Value(of)) return card[i];
    return kNone;
  }
  int Below(int of) const {
    for (int i = 0; i < n; ++i)
      if (Suit(card[i]) == Suit(of) && Value(card[i]) <= Value(of)) return card[i];
    return kNone;
  }
  void Drop(int c) {
    int i = 0;
    while (card[i] != c) ++i;
    for (--n; i < n; ++i) card[i] = card[i + 1];
  }
};

struct Table {
  Hand hand[4];
  int seat[4], card[4], high = 0, n = 0;  // the trick: who played what, which card is high
  int trump = kNone;                      // known from the call on
  bool called = false;
  int hidden = kNone, bidder = kNone, bid = 0;
  int score[2] = {0, 0};
  int turn = 0;

  void Lay(int s, int c) {
    seat[n] = s;
    card[n] = c;
    if (n == 0 || (Suit(card[high]) == Suit(c) && Value(c) >= Value(card[high]))) high = n;
    ++n;
  }
  void Call() {
    called = true;
    trump = Suit(hidden);
    hand[bidder].card[hand[bidder].n++] = static_cast<uint8_t>(hidden);
    hidden = kNone;
  }
  bool Decided() const {
    if (score[0] >= bid || score[1] >= bid) return true;
    const int other = score[Team(bidder) ^ 1];
    return other >= 1 && bid + other >= 28;
  }
  // The user's hand calls for the trump when it holds only the led suit or none of it, and
  // when its last card is gone.
  bool UserCalls() const {
    if (called) return false;
    const Hand& h = hand[0];
    if (h.n == 0) return true;
    if (turn != 0 || n == 0 || n == 4) return false;
    const int led = h.CountSuit(Suit(card[0]));
    return led == 0 || led == h.n;
  }
  int PartnerIndex(int s) const {
    for (int i = 0; i < n; ++i)
      if (seat[i] == Partner(s)) return i;
    return kNone;
  }

  int Lead(const Hand& h) const {
    int firstOther = kNone, lastOther = kNone;
    for (int i = 0; i < h.n; ++i)
      if (Suit(h.card[i]) != trump) {
        if (firstOther == kNone) firstOther = h.card[i];
        lastOther = h.card[i];
      }
    if (firstOther == kNone) return h.card[0];
    for (int i = 0; i < h.n; ++i)
      if (Value(h.card[i]) == 8 && Suit(h.card[i]) != trump) return h.card[i];
    if (trump != kNone)
      if (int t = h.Find(trump, false); t != kNone) return t;
    return lastOther;
  }
  int Follow(const Hand& h, int s) const {
    const int led = card[0];
    if (h.Has(Suit(led))) {
      if (n == 1) return h.Find(Suit(led), true);
      const int p = PartnerIndex(s);
      const bool prevHigh = n == 3 && high == 2;
      if (p != kNone && p == high && !prevHigh) {
        const int low = h.Below(led);
        return low != kNone ? low : h.Above(led);
      }
      int c = h.Above(led);
      if (c == kNone) c = h.Below(led);
      const int prev = card[n - 1];
      if (c != kNone && Suit(prev) == Suit(c) && Value(prev) >= Value(c)) {
        const int above = h.Above(prev);
        return above != kNone ? above : h.Below(prev);
      }
      return c;
    }
    if (!called) return kNone;
    if (n == 3) {
      // The partner holds the led suit's high card: throw the best card that is no trump (the
      // highest value, the later suit among equals), or with trumps only the highest trump.
      const int p = PartnerIndex(s);
      if (p != kNone && p == high) {
        int best = kNone, bestTrump = kNone;
        const auto rank = [](int c) { return Value(c) * 4 + Suit(c); };
        for (int i = 0; i < h.n; ++i) {
          const int c = h.card[i];
          int& slot = Suit(c) == trump ? bestTrump : best;
          if (slot == kNone || rank(c) > rank(slot)) slot = c;
        }
        return best != kNone ? best : bestTrump;
      }
    }
    const int t = h.Find(trump, false);
    return t != kNone ? t : h.card[0];
  }
  int Choose(int s) const {
    const Hand& h = hand[s];
    if (h.n == 0) return kNone;
    return n == 0 ? Lead(h) : Follow(h, s);
  }
  void Play(int s, int c) {
    hand[s].Drop(c);
    Lay(s, c);
    turn = (s + 1) & 3;  // the seat on turn
  }
};

struct Figures {
  int64_t matches = 0, wins = 0, pointsA = 0, pointsB = 0;
  std::map<int, int64_t> bids;
};

// One match opened by `first`; returns the seat that opens the next.
int PlayMatch(uint64_t seed, int64_t number, int first, Figures& f) {
  Draws draws;
  draws.Seed(Mix(Mix(seed) ^ Mix(static_cast<uint64_t>(number) * 4)), 0x7a3c15e9d24b6f01ULL);
  uint8_t deck[32];
  for (int i = 0; i < 32; ++i) deck[i] = static_cast<uint8_t>(i);
  for (uint32_t i = 0; i < 32; ++i) {
    const uint32_t j = i + static_cast<uint32_t>((static_cast<uint64_t>(draws.Next() >> 8) * (32 - i)) >> 24);
    const uint8_t t = deck[i];
    deck[i] = deck[j];
    deck[j] = t;
  }
  Table t;
  for (int s = 0; s < 4; ++s) {
    uint32_t held = 0;
    for (int i = 0; i < 8; ++i) held |= 1u << deck[s * 8 + i];
    t.hand[s].n = 0;
    for (; held; held &= held - 1) t.hand[s].card[t.hand[s].n++] = static_cast<uint8_t>(__builtin_ctz(held));
  }

  // The bidding: robots bid on the first lap only, never over the partner.
  int said[4] = {-1, -1, -1, -1};
  int turn = first, lap = 1;
  for (;;) {
    const int s = turn;
    int value = 0;
    if (lap == 1) {
      const Hand& h = t.hand[s];
      const int total = Value(h.card[0]) + Value(h.card[1]) + Value(h.card[2]) + Value(h.card[3]);
      const int drawn = (total >= 26 ? 22 : total >= 21 ? 19 : 16) + static_cast<int>(draws.Below(3));
      if (!(t.bid > drawn || t.bidder == Partner(s))) value = drawn == t.bid ? t.bid + 1 : drawn;
    }
    said[s] = value;
    if (value > 0) {
      t.bid = value;
      t.bidder = s;
    }
    turn = (s + 1) & 3;
    if (turn == first) ++lap;
    const int passes = (said[0] == 0) + (said[1] == 0) + (said[2] == 0) + (said[3] == 0);
    if (turn == t.bidder || t.bid >= 28 || passes > 2) break;
  }
  t.hidden = t.hand[t.bidder].card[0];
  t.hand[t.bidder].Drop(t.hidden);

  t.turn = first;
  while (!t.Decided()) {
    if (t.n == 4) {
      int suit = Suit(t.card[0]);
      if (t.called)
        for (int i = 0; i < 4; ++i)
          if (Suit(t.card[i]) == t.trump) suit = t.trump;
      int best = kNone;
      for (int i = 0; i < 4; ++i)
        if (Suit(t.card[i]) == suit && (best == kNone || Value(t.card[i]) >= Value(t.card[best]))) best = i;
      const int winner = t.seat[best];
      int points = t.hand[0].n == 0 ? 1 : 0;
      for (int i = 0; i < 4; ++i) points += Points(t.card[i]);
      t.score[Team(winner)] += points;
      t.n = 0;
      first = t.turn = winner;
      if (t.hand[0].n == 0) break;
      continue;
    }
    const int s = t.turn;
    if (t.hand[s].n == 0) break;
    if (s == 0) {
      if (t.UserCalls()) t.Call();
      t.Play(0, t.Choose(0));
      if (t.UserCalls()) t.Call();
      continue;
    }
    int c = t.Choose(s);
    if (c == kNone) {
      t.Call();
      c = t.Choose(s);
    }
    t.Play(s, c);
  }
  const bool won = Team(t.bidder) == 0 ? t.score[0] >= t.bid : t.score[1] < t.bid;
  ++f.matches;
  f.wins += won;
  f.pointsA += t.score[0];
  f.pointsB += t.score[1];
  ++f.bids[t.bid];
  return first;
}

}  // namespace

int main(int argc, char** argv) {
  int64_t matches = 1, boot = 100, chips = 150000;
  uint64_t seed = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* v = argv[i + 1];
    if (!std::strcmp(argv[i], "--matches")) matches = std::atoll(v);
    else if (!std::strcmp(argv[i], "--seed")) seed = std::strtoull(v, nullptr, 10);
    else if (!std::strcmp(argv[i], "--boot")) boot = std::atoll(v);
    else if (!std::strcmp(argv[i], "--chips")) chips = std::atoll(v);
    else {
      std::fprintf(stderr, "usage: tarnwick_lean_loop [--matches N] [--seed S] [--boot B] [--chips C]\n");
      return 2;
    }
  }
  Figures f;
  int first = 0;
  for (int64_t m = 1; m <= matches && chips >= boot; ++m) {
    chips -= boot;
    const int64_t wins = f.wins;
    first = PlayMatch(seed, m, first, f);
    if (f.wins != wins) chips += 2 * boot;
  }
  std::printf("matches: %lld\n", static_cast<long long>(f.matches));
  if (f.matches > 0) {
    const double n = static_cast<double>(f.matches);
    std::printf("user team win rate: %g%%\n", 100.0 * static_cast<double>(f.wins) / n);
    std::printf("average points: my team %g, opponents %g\n", static_cast<double>(f.pointsA) / n,
                static_cast<double>(f.pointsB) / n);
    std::printf("winning bids:");
    for (const auto& [bid, count] : f.bids) std::printf(" %dx%lld", bid, static_cast<long long>(count));
    std::printf("\n");
  }
  return 0;
}
