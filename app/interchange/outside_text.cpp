#include "app/interchange/outside_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/interchange/text_convert.h"
#include "platform/cp437.h"

namespace {

// The length of the UTF-8 sequence at `at` and its code point, or 0 when
// the bytes there are not UTF-8.
std::size_t Utf8At(std::string_view text, std::size_t at, char32_t& c) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  if (lead < 0x80) {
    c = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1Fu;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0Fu;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07u;
  else return 0;
  if (at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(at + k) & 0x3Fu);
  }
  // Overlong forms, surrogates and code points beyond Unicode are not UTF-8.
  if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
    return 0;
  return length;
}

bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

std::string Hex(unsigned value, const char* form) {
  char buffer[12];
  std::snprintf(buffer, sizeof buffer, form, value);
  return buffer;
}

// The end of the run of printable ASCII from `at`, at most `end`: eight
// bytes are looked at in one step while none of them is outside the run.
std::size_t PlainRunEnd(std::string_view text, std::size_t at, std::size_t end) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  while (at + 8 <= end) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + at, 8);
    // A high bit for every byte below 0x20, at 0x7F or above.
    const uint64_t below = (word - kOnes * 0x20) & ~word;
    const uint64_t above = (word + kOnes * (0x7F - 0x7E)) | word;  // 0x7F and up reach a high bit
    if (((below | above) & kHighs) != 0) break;
    at += 8;
  }
  while (at < end && text[at] >= 0x20 && text[at] < 0x7F) ++at;
  return at;
}

// Escapes `text` into `out`, stopping before `limit` bytes of the input.
// Returns the input bytes taken.
std::size_t Escape(std::string_view text, std::size_t limit, std::string& out) {
  std::size_t at = 0;
  const std::size_t end = std::min(text.size(), limit);
  while (at < end) {
    const std::size_t plain = PlainRunEnd(text, at, end);  // printable ASCII goes over in one piece
    if (plain > at) {
      out.append(text.substr(at, plain - at));
      at = plain;
      continue;
    }
    char32_t c = 0;
    const std::size_t length = Utf8At(text, at, c);
    if (length == 0) {
      out += Hex(static_cast<unsigned char>(text[at]), "\\x%02x");
      ++at;
      continue;
    }
    if (IsControl(c)) out += Hex(static_cast<unsigned>(c), c < 0x80 ? "\\x%02x" : "\\u%04x");
    else out.append(text.substr(at, length));
    at += length;
  }
  return at;
}

}  // namespace

std::size_t PrintableAsciiLength(std::string_view text) { return PlainRunEnd(text, 0, text.size()); }

std::string QuotedForReport(std::string_view text, std::size_t limit, std::size_t wholeSize) {
  std::string out;
  AppendQuotedForReport(out, text, limit, wholeSize);
  return out;
}

void AppendQuotedForReport(std::string& out, std::string_view text, std::size_t limit, std::size_t wholeSize) {
  out += '"';
  const std::size_t taken = Escape(text, limit, out);
  if (taken < text.size() || wholeSize > text.size()) {
    out += " ...\" (";
    out += std::to_string(std::max(wholeSize, text.size()));
    out += " bytes)";
    return;
  }
  out += '"';
}

std::string EscapedForTerminal(std::string_view text) {
  std::string out;
  Escape(text, text.size(), out);
  return out;
}

void AppendEscapedForTerminal(std::string& out, std::string_view text) { Escape(text, text.size(), out); }

std::string CleanControls(std::string_view utf8, std::string& what, bool& invalid) {
  what.clear();
  invalid = false;
  std::string out;
  out.reserve(utf8.size());
  bool seen[0xA0] = {};
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t c = 0;
    std::size_t length = Utf8At(utf8, at, c);
    if (length == 0) {
      out += '?';
      invalid = true;
      ++at;
      continue;
    }
    if (!IsControl(c) || c == '\r' || c == '\n') {
      out.append(utf8.substr(at, length));
    } else if (c == '\t' || c == '\v' || c == '\f') {
      out += ' ';
      if (!seen[c]) what += (what.empty() ? "" : ", ") + Hex(static_cast<unsigned>(c), "\\x%02x") + " made a blank";
      seen[c] = true;
    } else {
      if (!seen[c])
        what += (what.empty() ? "" : ", ") + Hex(static_cast<unsigned>(c), c < 0x80 ? "\\x%02x" : "\\u%04x") +
                " removed";
      seen[c] = true;
    }
    at += length;
  }
  return out;
}

bool PcSymbolCode(char32_t c, unsigned char& code) {
  if (c < 0x80) return false;
  for (unsigned k = 1; k < 32; ++k) {
    if (platform::Cp437ToUnicode(static_cast<uint8_t>(k)) == c) {
      code = static_cast<unsigned char>(k);
      return true;
    }
  }
  if (platform::Cp437ToUnicode(0x7F) == c) {
    code = 0x7F;
    return true;
  }
  return false;
}

std::string StoredToUtf8(std::string_view cp437, TextConverter& text) {
  std::string out;
  AppendStoredToUtf8(out, cp437, text);
  return out;
}

void AppendStoredToUtf8(std::string& out, std::string_view cp437, TextConverter& text) {
  if (PrintableAsciiLength(cp437) == cp437.size()) {  // the same bytes in both
    out.append(cp437);
    return;
  }
  std::size_t run = 0;  // start of the bytes not yet converted
  for (std::size_t at = 0; at <= cp437.size(); ++at) {
    const bool end = at == cp437.size();
    const auto code = end ? 0 : static_cast<unsigned char>(cp437[at]);
    if (!end && code >= 0x20 && code != 0x7F) continue;
    if (at > run) text.appendUtf8(out, cp437.substr(run, at - run));
    if (!end) platform::AppendUtf8(out, platform::Cp437ToUnicode(code));
    run = at + 1;
  }
}

ConvertedText OutsideToCp437(std::string_view utf8, TextConverter& text, bool name) {
  // The symbols go in as their codes: the conversion passes ASCII controls
  // through, and the import has removed every real control before this.
  std::string input;
  bool any = false;
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t c = 0;
    const std::size_t length = Utf8At(utf8, at, c);
    unsigned char code = 0;
    if (length > 1 && PcSymbolCode(c, code)) {
      if (!any) input.assign(utf8.substr(0, at));
      any = true;
      input += static_cast<char>(code);
    } else if (any) {
      input.append(utf8.substr(at, length == 0 ? 1 : length));
    }
    at += length == 0 ? 1 : length;
  }
  const std::string_view in = any ? std::string_view(input) : utf8;
  return name ? text.toCp437Name(in) : text.toCp437(in);
}
