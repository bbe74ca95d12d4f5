#include "services/sort.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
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

  // Without regard to case, the hard blank (255) that joins the words of a
  // family name also sorts as the blank it shows as.
  unsigned char fold(char c) const {
    auto b = static_cast<unsigned char>(c);
    if (!foldCase) return b;
    if (b == 255) return ' ';
    return (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - ('a' - 'A')) : b;
  }

  // <0, 0, >0 in the sort's order.
  int compare(const std::string& x, const std::string& y) const {
    if (&x == &y) return 0;
    std::string_view a = keyOf(x), b = keyOf(y);
    const std::size_t n = std::min(a.size(), b.size());
    int order = 0;
    // Keys usually differ early; long equal runs (duplicate names) are
    // skipped by one memcmp. Only a differing pair of bytes needs the case rule.
    constexpr std::size_t kHead = 8;
    std::size_t k = 0;
    while (k < n && k < kHead && a[k] == b[k]) ++k;
    if (k == kHead && std::memcmp(a.data() + k, b.data() + k, n - k) == 0) k = n;
    for (; k < n && order == 0; ++k)
      if (a[k] != b[k]) order = int{fold(a[k])} - int{fold(b[k])};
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

// Sixteen bytes of an element's key as the order sees them (case folded,
// zeros past the end), as two numbers. Two elements whose heads differ
// compare as their heads do, so most comparisons touch no text.
struct Head {
  uint64_t high = 0, low = 0;
  bool operator==(const Head&) const = default;
  bool operator<(const Head& o) const { return high != o.high ? high < o.high : low < o.low; }
};

Head HeadOf(const std::string& s, const KeyRule& rule) {
  const std::string_view key = rule.keyOf(s);
  auto eight = [&](std::size_t from) {
    uint64_t word = 0;
    for (std::size_t k = from; k < from + 8; ++k) word = (word << 8) | (k < key.size() ? rule.fold(key[k]) : 0u);
    return word;
  };
  return Head{eight(0), eight(8)};
}

class Sorter {
 public:
  // `heads` has room for every index of v.
  Sorter(std::vector<std::string>& v, int first, int last, const KeyRule& rule, long budget,
         std::vector<Head> heads)
      : v_(v), rule_(rule), budget_(budget), heads_(std::move(heads)) {
    for (int i = first; i <= last; ++i) heads_[static_cast<std::size_t>(i)] = HeadOf(v[static_cast<std::size_t>(i)], rule);
  }

  int compare(int a, int b) {
    ++comparisons_;
    const Head& ha = heads_[static_cast<std::size_t>(a)];
    const Head& hb = heads_[static_cast<std::size_t>(b)];
    if (ha != hb) return (ha < hb) != rule_.descending ? -1 : 1;
    return rule_.compare(v_[static_cast<std::size_t>(a)], v_[static_cast<std::size_t>(b)]);
  }
  void swap(int a, int b) {
    std::swap(v_[static_cast<std::size_t>(a)], v_[static_cast<std::size_t>(b)]);
    std::swap(heads_[static_cast<std::size_t>(a)], heads_[static_cast<std::size_t>(b)]);
  }
  bool overBudget() const { return comparisons_ > budget_; }

  // Partitions [left, right) around its middle element and returns the
  // pivot's final index. The scan order is fixed: the order of equal keys
  // after the sort depends on it.
  int partition(int left, int right) {
    const int p = (left - 1 + right) / 2;
    int i = left - 1;
    int j = right;
    for (;;) {
      ++i;
      if (i == j) break;
      if (compare(i, p) <= 0) continue;
      do {
        --j;
      } while (j != i && compare(j, p) >= 0);
      if (j == i) break;
      swap(i, j);
    }
    if (p < i) --i;
    if (p != j) swap(p, i);
    return i;
  }

 private:
  std::vector<std::string>& v_;
  const KeyRule& rule_;
  long budget_;
  long comparisons_ = 0;
  std::vector<Head> heads_;  // Invariant: heads_[i] is HeadOf(v_[i]) for i in the sorted range
};

// Many equal keys drive the quicksort towards n squared comparisons (a list
// of 32,767 equal names would take most of a minute). Past this budget, far
// above what ordinary lists need, the range is finished by a merge sort.
long ComparisonBudget(int n) { return 8L * n * std::bit_width(static_cast<unsigned>(n)) + 1000; }

// Stable bottom-up merge sort of v[first..last], moving string handles.
void MergeSortRange(std::vector<std::string>& v, int first, int last, const KeyRule& rule,
                    std::vector<std::string>& buffer) {
  const std::size_t n = static_cast<std::size_t>(last - first + 1);
  std::string* src = v.data() + first;
  std::string* dst = buffer.data();
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      std::size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi) dst[out++] = std::move(rule.compare(src[b], src[a]) < 0 ? src[b++] : src[a++]);
      while (a < mid) dst[out++] = std::move(src[a++]);
      while (b < hi) dst[out++] = std::move(src[b++]);
    }
    std::swap(src, dst);
  }
  if (src != v.data() + first) std::move(src, src + n, v.data() + first);
}

}  // namespace

int SortArray(Array<std::string>& items, const ScreenContext& ctx) {
  const int first = std::max<int>(ctx.Option1, 1);
  const int last = std::min<int>(ctx.LastIndex, items.ubound());
  if (last < first) return -4;
  if (last == first) return 0;

  // Pending right bounds; one per element at most.
  std::vector<int> bounds;
  std::vector<Head> heads;
  try {
    bounds.reserve(static_cast<std::size_t>(last - first) + 2);
    heads.resize(items.raw().size());
  } catch (const std::bad_alloc&) {
    return -2;
  }

  const KeyRule rule = RuleOf(ctx);
  std::vector<std::string>& v = items.raw();
  Sorter sorter(v, first, last, rule, ComparisonBudget(last - first + 1), std::move(heads));
  bool mergeFallback = true;
  bounds.push_back(last + 1);
  int left = first;
  int right = last + 1;
  for (;;) {
    const int n = right - left;
    if (n >= 3) {
      const int i = sorter.partition(left, right);
      bounds.push_back(i);
      right = i;
      if (mergeFallback && sorter.overBudget()) {
        std::vector<std::string> buffer;
        try {
          buffer.resize(static_cast<std::size_t>(last - first + 1));
        } catch (const std::bad_alloc&) {
          mergeFallback = false;  // no room: the quicksort goes on, only slower
          continue;
        }
        MergeSortRange(v, first, last, rule, buffer);
        return 0;
      }
      continue;
    }
    if (n == 2 && sorter.compare(left, left + 1) > 0) sorter.swap(left, left + 1);
    left = bounds.back() + 1;
    bounds.pop_back();
    if (bounds.empty()) return 0;
    right = bounds.back();
  }
}
