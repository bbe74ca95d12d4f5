#include "services/sort.h"

#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The key of an element: `length` bytes from the 1-based `position` on
// (length 0: all the rest); empty when the element is shorter.
struct KeyRule {
  std::size_t offset = 0;
  std::size_t length = 0;  // 0 = to the end
  bool foldCase = true;
  bool descending = false;

  std::string_view keyOf(const std::string& s) const {
    if (s.size() <= offset) return {};
    std::string_view rest = std::string_view(s).substr(offset);
    return length == 0 ? rest : rest.substr(0, length);
  }

  unsigned char fold(char c) const {
    auto b = static_cast<unsigned char>(c);
    return (foldCase && b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - ('a' - 'A')) : b;
  }

  // <0, 0, >0 in the sort's order.
  int compare(const std::string& x, const std::string& y) const {
    if (&x == &y) return 0;
    std::string_view a = keyOf(x), b = keyOf(y);
    std::size_t n = std::min(a.size(), b.size());
    int order = 0;
    for (std::size_t k = 0; k < n && order == 0; ++k) order = int{fold(a[k])} - int{fold(b[k])};
    if (order == 0) order = a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    return descending ? -order : order;
  }
};

KeyRule RuleOf(const ScreenContext& ctx) {
  KeyRule rule;
  rule.offset = ctx.Option2 > 1 ? static_cast<std::size_t>(ctx.Option2 - 1) : 0;
  // A negative length, taken as unsigned, asks for more than any text holds.
  rule.length = ctx.Count < 0 ? 0 : static_cast<std::size_t>(ctx.Count);
  rule.foldCase = ctx.CaseSensitive == 0;
  rule.descending = ctx.Option4 != 0;
  return rule;
}

// Partitions [left, right) around its middle element and returns the
// pivot's final index. The scan order is fixed: the order of equal keys
// after the sort depends on it.
int Partition(std::vector<std::string>& v, int left, int right, const KeyRule& rule) {
  const int p = (left - 1 + right) / 2;
  int i = left - 1;
  int j = right;
  for (;;) {
    ++i;
    if (i == j) break;
    if (rule.compare(v[i], v[p]) <= 0) continue;
    do {
      --j;
    } while (j != i && rule.compare(v[j], v[p]) >= 0);
    if (j == i) break;
    std::swap(v[i], v[j]);
  }
  if (p < i) --i;
  if (p != j) std::swap(v[p], v[i]);
  return i;
}

}  // namespace

int SortArray(Array<std::string>& items, const ScreenContext& ctx) {
  const int first = std::max<int>(ctx.Option1, 1);
  const int last = std::min<int>(ctx.LastIndex, items.ubound());
  if (last < first) return -4;
  if (last == first) return 0;

  // Pending right bounds; one per element at most.
  std::vector<int> bounds;
  try {
    bounds.reserve(static_cast<std::size_t>(last - first) + 2);
  } catch (const std::bad_alloc&) {
    return -2;
  }

  const KeyRule rule = RuleOf(ctx);
  std::vector<std::string>& v = items.raw();
  bounds.push_back(last + 1);
  int left = first;
  int right = last + 1;
  for (;;) {
    const int n = right - left;
    if (n >= 3) {
      const int i = Partition(v, left, right, rule);
      bounds.push_back(i);
      right = i;
      continue;
    }
    if (n == 2 && rule.compare(v[left], v[left + 1]) > 0) std::swap(v[left], v[left + 1]);
    left = bounds.back() + 1;
    bounds.pop_back();
    if (bounds.empty()) return 0;
    right = bounds.back();
  }
}
