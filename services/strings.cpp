#include "services/strings.h"

#include <algorithm>
#include <array>
#include <limits>

#include "services/screen_context.h"

namespace {

// The services' work area holds at most this many bytes of a built result.
constexpr std::size_t kWorkAreaBytes = 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\0'; }

// Only A-Z and a-z have a case.
unsigned char ToLower(char c) {
  auto b = static_cast<unsigned char>(c);
  return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}

bool MatchesAt(std::string_view source, std::size_t at, std::string_view search) {
  if (source.size() - at < search.size()) return false;
  for (std::size_t k = 0; k < search.size(); ++k)
    if (ToLower(source[at + k]) != ToLower(search[k])) return false;
  return true;
}

// A width is refused when, taken as unsigned, it exceeds the work area.
bool WidthFits(int width) { return static_cast<unsigned>(width) <= kWorkAreaBytes; }

constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i << 8;
    for (int bit = 0; bit < 8; ++bit) c = (c & 0x8000) ? ((c << 1) ^ 0x1021) : (c << 1);
    table[i] = static_cast<uint16_t>(c & 0xFFFF);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

constexpr uint16_t CrcStep(uint16_t c, unsigned char b) {
  return static_cast<uint16_t>(((c << 8) | b) & 0xFFFF) ^ kCrcTable[c >> 8];
}

// A step is linear: CrcStep(c, b) = CrcStep(c, 0) ^ b. So four steps are
// Z4(c) ^ Z2(b1 b2) ^ (b3 b4), with Zk(x) the register x after k zero
// bytes, each split into a table of its high and of its low byte. The chain
// from one register to the next is then two look-ups per four bytes.
struct ZeroSteps {
  std::array<uint16_t, 256> high{}, low{};
};

constexpr ZeroSteps MakeZeroSteps(int steps) {
  ZeroSteps z;
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t h = static_cast<uint16_t>(i << 8), l = static_cast<uint16_t>(i);
    for (int k = 0; k < steps; ++k) h = CrcStep(h, 0), l = CrcStep(l, 0);
    z.high[i] = h, z.low[i] = l;
  }
  return z;
}

constexpr ZeroSteps kZero2 = MakeZeroSteps(2);
constexpr ZeroSteps kZero4 = MakeZeroSteps(4);

uint16_t CrcRun(uint16_t c, std::string_view text) {
  std::size_t k = 0;
  for (; k + 4 <= text.size(); k += 4) {
    const auto b = [&text, k](std::size_t i) { return static_cast<unsigned char>(text[k + i]); };
    const auto data = static_cast<uint16_t>(kZero2.high[b(0)] ^ kZero2.low[b(1)] ^ ((b(2) << 8) | b(3)));
    c = static_cast<uint16_t>(kZero4.high[c >> 8] ^ kZero4.low[c & 0xFF] ^ data);
  }
  for (; k < text.size(); ++k) c = CrcStep(c, static_cast<unsigned char>(text[k]));
  return c;
}

}  // namespace

std::string Trim(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && IsBlank(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

std::string RightJustify(int width, std::string_view text) {
  if (!WidthFits(width)) {
    SetLastError(-1);
    return {};
  }
  SetLastError(0);
  auto n = static_cast<std::size_t>(width);
  if (text.size() >= n) return std::string(text.substr(0, n));
  return std::string(n - text.size(), ' ').append(text);
}

std::string LeftJustify(int width, std::string_view text) {
  if (!WidthFits(width)) {
    SetLastError(-1);
    return {};
  }
  SetLastError(0);
  auto n = static_cast<std::size_t>(width);
  if (text.size() >= n) return std::string(text.substr(0, n));
  return std::string(text).append(n - text.size(), ' ');
}

int LastCharCode(std::string_view text) { return text.empty() ? -1 : static_cast<unsigned char>(text.back()); }

namespace {

// Replaces every occurrence, building at most `limit` bytes.
std::string ReplaceUpTo(std::size_t limit, int16_t& count, std::string_view source, std::string_view search,
                        std::string_view replacement) {
  SetLastError(0);
  if (search.empty() || source.empty()) return std::string(source);
  std::string result;
  result.reserve(std::min(source.size(), limit));
  int replaced = 0;
  std::size_t at = 0;
  // A search that starts with a byte without case (a placeholder's '<') can
  // only match where that byte is: the bytes before it are copied in one go.
  const auto first = static_cast<unsigned char>(search[0]);
  const bool caseless = !((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'));
  while (at < source.size()) {
    if (caseless) {
      const std::size_t next = std::min(source.find(search[0], at), source.size());
      const std::size_t room = limit - result.size();
      if (next - at > room) {
        result.append(source.substr(at, room));
        SetLastError(-1);
        break;
      }
      result.append(source.substr(at, next - at));
      at = next;
      if (at == source.size()) break;
    }
    bool match = MatchesAt(source, at, search);
    std::size_t piece = match ? replacement.size() : 1;
    if (result.size() + piece > limit) {
      SetLastError(-1);
      break;
    }
    if (match) {
      result.append(replacement);
      ++replaced;
      at += search.size();
    } else {
      result.push_back(source[at]);
      ++at;
    }
  }
  // A 16-bit count; only an empty replacement over a huge source could pass it.
  count = static_cast<int16_t>(std::min(replaced, static_cast<int>(std::numeric_limits<int16_t>::max())));
  return result;
}

}  // namespace

std::string ReplaceAll(int16_t& count, std::string_view source, std::string_view search, std::string_view replacement) {
  return ReplaceUpTo(kWorkAreaBytes, count, source, search, replacement);
}

std::string ReplaceAllUncut(int16_t& count, std::string_view source, std::string_view search,
                            std::string_view replacement) {
  return ReplaceUpTo(std::string::npos, count, source, search, replacement);
}

std::string CrcString(int continueFlag, int32_t& check, std::string_view text) {
  auto c = CrcRun(static_cast<uint16_t>(check & 0xFFFF), text);
  if (continueFlag == 0) {
    c = CrcStep(CrcStep(c, 0), 0);
    c = static_cast<uint16_t>((c >> 8) | (c << 8));
  }
  check = c;
  return std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
}
