/*
 * Turns names between natural order and the stored form, where the first plain blank ends the
 * family part. TurnFullName works on words and returns family and given parts with plain blanks.
 * AppendStoredName writes two such parts in UTF-8 with hard blanks inside the family, and
 * SplitStoredName undoes that on the code page 437 bytes, so conversion has to come between the
 * two.
 */
#include "app/interchange/person_names.h"

#include <array>
#include <cctype>
#include <vector>

namespace {

// Matched exactly, so "van" counts and "Van" does not. The array size must equal the number of
// entries: a spare slot would be an empty view and match an empty word.
constexpr std::array<std::string_view, 30> kParticles = {
    "van", "von", "de",  "der", "den", "des", "da",  "di",  "du",  "del", "della", "dei", "la",  "le", "los",
    "las", "dos", "das", "do",  "bin", "ibn", "bint", "al", "el",  "ter", "ten",   "vom", "zu",  "zum", "zur"};

// Compared without case and without the full stops and commas around them.
constexpr std::array<std::string_view, 10> kSuffixes = {"jr", "sr", "ii", "iii", "iv", "phd", "md", "esq", "dds", "mba"};

// Stops and commas go wherever they stand, so "Ph.D." becomes "phd".
std::string Folded(std::string_view word) {
  std::string out;
  for (char c : word) {
    if (c == '.' || c == ',') continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Line breaks count: a note or a folded vCard line may hold them.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    if (end > at) words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

std::string Joined(const std::vector<std::string>& words, std::size_t from, std::size_t to, std::string_view blank) {
  std::string out;
  for (std::size_t k = from; k < to; ++k) {
    if (k > from) out += blank;
    out += words[k];
  }
  return out;
}

// Appends the words of `text` to `out`, `blank` between them; true when
// there was one.
bool AppendWords(std::string& out, std::string_view text, std::string_view blank) {
  // Tracked apart from `out`, which may already hold text from the caller.
  bool any = false;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    if (end == at) break;
    if (any) out += blank;
    out.append(text.substr(at, end - at));
    any = true;
    at = end;
  }
  return any;
}

}  // namespace

bool IsNameParticle(std::string_view word) {
  for (std::string_view p : kParticles)
    if (word == p) return true;
  return false;
}

bool IsNameSuffix(std::string_view word) {
  const std::string folded = Folded(word);
  for (std::string_view s : kSuffixes)
    if (folded == s) return true;
  return false;
}

std::string StoredName(std::string_view family, std::string_view given) {
  std::string name;
  AppendStoredName(name, family, given);
  return name;
}

void AppendStoredName(std::string& out, std::string_view family, std::string_view given) {
  const bool anyFamily = AppendWords(out, family, kHardBlankUtf8);
  if (anyFamily) out += ' ';
  // Without given names the separating blank is taken back, so the stored name does not end in
  // one.
  if (!AppendWords(out, given, " ") && anyFamily) out.resize(out.size() - 1);
}

TurnedName TurnFullName(std::string_view fullName) {
  if (const std::size_t comma = fullName.find(','); comma != std::string_view::npos) {
    const std::vector<std::string> after = Words(fullName.substr(comma + 1));
    // "Smith, John" is split at the comma; "John Smith, Jr." goes on to the word rules below and
    // gives "Smith, Jr." and "John". With nothing after the comma the given part is empty.
    bool onlySuffixes = !after.empty();
    for (const std::string& w : after) onlySuffixes = onlySuffixes && IsNameSuffix(w);
    if (!onlySuffixes) {
      const std::vector<std::string> family = Words(fullName.substr(0, comma));
      return {Joined(family, 0, family.size(), " "), Joined(after, 0, after.size(), " ")};
    }
  }
  const std::vector<std::string> words = Words(fullName);
  if (words.size() <= 1) return {words.empty() ? "" : words[0], ""};
  std::size_t last = words.size();  // the family name proper is words[last - 1]
  while (last > 1 && IsNameSuffix(words[last - 1])) --last;
  // "Ludwig van der Berg Jr." has five words: `last` drops to 4, `first` starts at 3 and moves
  // back to 1, giving "van der Berg Jr." and "Ludwig". The first word is never taken as a
  // particle.
  std::size_t first = last - 1;
  while (first > 1 && IsNameParticle(words[first - 1])) --first;
  // Only suffixes follow the first word, as in "Smith Jr.": all of it is the family name.
  if (first == 0) return {Joined(words, 0, words.size(), " "), ""};
  return {Joined(words, first, words.size(), " "), Joined(words, 0, first, " ")};
}

std::pair<std::string, std::string> SplitStoredName(std::string_view name) {
  std::string plain(name);
  std::string given;
  if (const std::size_t blank = plain.find(' '); blank != std::string::npos) {
    // Copied before the resize below cuts it off.
    given = plain.substr(blank + 1);
    plain.resize(blank);
  }
  for (char& c : plain)
    if (c == kHardBlank) c = ' ';
  for (char& c : given)
    if (c == kHardBlank) c = ' ';
  return {plain, given};
}
