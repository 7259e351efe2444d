#include "match/card_distribution.hpp"

#include <algorithm>
#include <utility>

#include "table_ui/card_cell.hpp"

namespace {
template <class T, class Card>
void SortBySuitThenValue(std::vector<T>& list, Card card) {
  std::sort(list.begin(), list.end(), [&](const T& a, const T& b) {
    return static_cast<int>(card(a).card_type) < static_cast<int>(card(b).card_type);
  });
  // The second pass swaps within a suit, which orders each suit ascending whatever the
  // first pass left.
  for (size_t i = 0; i < list.size(); ++i)
    for (size_t j = i + 1; j < list.size(); ++j)
      if (card(list[i]).card_type == card(list[j]).card_type && card(list[j]).card_value < card(list[i]).card_value)
        std::swap(list[i], list[j]);
}
}  // namespace

std::vector<CardPtr>& CardDistribution::SortCardList1(std::vector<CardPtr>& list) {
  SortBySuitThenValue(list, [](const CardPtr& c) -> const CARD& { return *c; });
  return list;
}

std::vector<CardCell*>& CardDistribution::SortCardList(std::vector<CardCell*>& list) {
  SortBySuitThenValue(list, [](CardCell* c) -> const CARD& { return *c->_card; });
  return list;
}

int32_t CardDistribution::GetPartnerIndex(int32_t seat) {
  switch (seat) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 0;
    case 3: return 1;
    default: return 1;
  }
}
