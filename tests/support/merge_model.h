#pragma once
// Models of the merge written straight from its rules, one step at a time,
// and random letters and values that bring up its corner cases, for tests
// to hold the merge's faster passes against.
#include <array>
#include <cctype>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace testing_support::merge_model {

using Lines = std::vector<std::string>;

inline const std::array<std::string, 13> kPlaceholders = {
    "<NAME>", "<FIRSTNAME>", "<LASTNAME>", "<STREET>", "<CITY>",    "<STATE>",  "<ZIP>",
    "<PHONE>", "<NOTE1>",    "<NOTE2>",    "<DATE>",   "<MYNOTE1>", "<MYNOTE2>"};

inline std::string TrimModel(std::string text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\0'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  while (!text.empty() && blank(text.front())) text.erase(0, 1);
  return text;
}

inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

struct Fields {
  std::string name{}, street{}, city{}, state{}, zip{}, phone{}, note1{}, note2{};
};

// The values of the placeholders as the record holds them, in the order of
// kPlaceholders.
inline std::array<std::string, 13> ModelValues(const Fields& to, const Fields& me, const std::string& date) {
  const std::string name = TrimModel(to.name);
  const std::size_t blank = name.find(' ');
  const std::string first = blank == std::string::npos ? "" : name.substr(blank + 1) + " ";
  const std::string last = blank == std::string::npos ? "" : name.substr(0, blank) + " ";
  // State and ZIP code keep their blanks: they fill their fields.
  return {name,
          first,
          last,
          TrimModel(to.street),
          TrimModel(to.city),
          (to.state + "  ").substr(0, 2),
          (to.zip + std::string(10, ' ')).substr(0, 10),
          TrimModel(to.phone),
          TrimModel(to.note1),
          TrimModel(to.note2),
          date,
          TrimModel(me.note1),
          TrimModel(me.note2)};
}

inline std::string RightTrimModel(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\0')) text.pop_back();
  return text;
}

inline bool IsLetterOrDigitModel(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalnum(u) != 0 && u < 128) return true;
  // Code page 437's letters: the accented ones and the Greek ones.
  return (u >= 0x80 && u <= 0x9A) || (u >= 0xA0 && u <= 0xA5) || (u >= 0xE0 && u <= 0xEB) || u == 0xED ||
         u == 0xEE;
}

// One line: each placeholder found in its exact spelling is replaced
// wherever it stands in any case; the line is read once, left to right,
// and the values are never read again. A value is put in without its
// trailing blanks where something to print follows it, whole at the end;
// a first or last name keeps its blank only before a letter, a digit or
// another placeholder; an empty value takes one blank beside it with it,
// the one after it before the one before. `dropped` when a placeholder
// other than the date emptied it.
inline std::string ModelLine(const std::string& line, const std::array<std::string, 13>& values, bool& dropped) {
  std::vector<bool> found(13);
  bool any = false, emptying = false;
  for (std::size_t k = 0; k < 13; ++k)
    if (line.find(kPlaceholders[k]) != std::string::npos) {
      found[k] = any = true;
      if (k != 10) emptying = true;
    }
  dropped = false;
  if (!any) return line;
  // The line as characters and placeholders.
  struct Item {
    char c = 0;
    int placeholder = -1;
  };
  std::vector<Item> items;
  for (std::size_t i = 0; i < line.size();) {
    int match = -1;
    for (std::size_t k = 0; k < 13 && match < 0; ++k)
      if (found[k] && SameIgnoringCase(line.substr(i, kPlaceholders[k].size()), kPlaceholders[k]))
        match = static_cast<int>(k);
    if (match >= 0) {
      items.push_back({0, match});
      i += kPlaceholders[static_cast<std::size_t>(match)].size();
    } else {
      items.push_back({line[i++], -1});
    }
  }
  auto printsSomething = [&](const Item& item) {
    if (item.placeholder < 0) return item.c != ' ' && item.c != '\t' && item.c != '\0';
    return !RightTrimModel(values[static_cast<std::size_t>(item.placeholder)]).empty();
  };
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    if (item.placeholder < 0) {
      out += item.c;
      continue;
    }
    const std::string& value = values[static_cast<std::size_t>(item.placeholder)];
    const std::string core = RightTrimModel(value);
    const bool atEnd = i + 1 == items.size();
    if (core.empty()) {
      if (!atEnd && items[i + 1].placeholder < 0 && items[i + 1].c == ' ')
        items.erase(items.begin() + static_cast<long>(i) + 1);
      else if (!out.empty() && out.back() == ' ')
        out.pop_back();
      continue;
    }
    if (item.placeholder == 1 || item.placeholder == 2) {  // first and last name
      out += core;
      if (!atEnd && (items[i + 1].placeholder >= 0 || IsLetterOrDigitModel(items[i + 1].c))) out += ' ';
      continue;
    }
    bool textFollows = false;
    for (std::size_t j = i + 1; j < items.size(); ++j) textFollows = textFollows || printsSomething(items[j]);
    out += textFollows ? core : value;
  }
  dropped = emptying && TrimModel(out).empty();
  return out;
}

// Conditions compare without regard to case, code page 437's accented
// capitals and small letters included.
inline bool SameTextModel(const std::string& a, const std::string& b) {
  static const std::string kSmall = "\x87\x81\x82\x84\x86\x91\x94\xA4", kCapital = "\x80\x9A\x90\x8E\x8F\x92\x99\xA5";
  auto fold = [&](std::string text) {
    for (char& c : text) {
      c = Lower(c);
      if (const std::size_t at = kCapital.find(c); at != std::string::npos) c = kSmall[at];
    }
    return text;
  };
  return fold(RightTrimModel(a)) == fold(RightTrimModel(b));
}

// The letter's text as its conditions leave it for these values: a line
// each, and whether the conditions took something from it. A letter whose
// conditions are not well formed is left as it stands.
struct ConditionedLine {
  std::string text;
  bool touched = false;
};

inline std::vector<ConditionedLine> ModelConditions(const Lines& letter, const std::array<std::string, 13>& values) {
  std::vector<ConditionedLine> asItStands;
  for (const std::string& line : letter) asItStands.push_back({line, false});
  // The letter as one text, each line ended by kEnd (no byte is kEnd, so
  // a line may hold any byte); conditions are read from it.
  constexpr char16_t kEnd = 0x100;
  std::u16string text;
  for (const std::string& line : letter) {
    for (char c : line) text += static_cast<char16_t>(static_cast<unsigned char>(c));
    text += kEnd;
  }
  auto bytes = [&](std::size_t from, std::size_t length) {
    std::string out;
    for (std::size_t i = from; i < from + length && i < text.size(); ++i)
      out += text[i] == kEnd ? '\n' : static_cast<char>(text[i]);
    return out;
  };
  enum class State { Outside, Taken, Skipped };
  State state = State::Outside;
  bool elseSeen = false, any = false;
  std::vector<ConditionedLine> out(1);
  for (std::size_t i = 0; i < text.size();) {
    const std::string rest = bytes(i, 8);
    if (rest.rfind("<ELSE>", 0) == 0) {
      if (state == State::Outside || elseSeen) return asItStands;
      elseSeen = true;
      state = state == State::Taken ? State::Skipped : State::Taken;
      any = out.back().touched = true;
      i += 6;
      continue;
    }
    if (rest.rfind("<ENDIF>", 0) == 0) {
      if (state == State::Outside) return asItStands;
      state = State::Outside;
      any = out.back().touched = true;
      i += 7;
      continue;
    }
    if (rest.rfind("<IF", 0) == 0 && (text[i + 3] == u' ' || text[i + 3] == u'>' || text[i + 3] == kEnd)) {
      const std::size_t close = text.find(u'>', i);
      const std::size_t lineEnd = text.find(kEnd, i);
      if (state != State::Outside || close > lineEnd || text[i + 3] != u' ') return asItStands;
      const std::string body = bytes(i + 4, close - i - 4);
      const std::size_t op = body.find_first_of("=!");
      const std::string name = body.substr(0, op);
      int k = -1;
      for (std::size_t j = 0; j < 13; ++j)
        if (kPlaceholders[j] == "<" + name + ">") k = static_cast<int>(j);
      if (k < 0) return asItStands;
      const std::string value = values[static_cast<std::size_t>(k)];
      bool holds;
      if (op == std::string::npos) {
        holds = !TrimModel(value).empty();
      } else if (body.compare(op, 1, "=") == 0) {
        holds = SameTextModel(value, body.substr(op + 1));
      } else if (body.compare(op, 2, "!=") == 0) {
        holds = !SameTextModel(value, body.substr(op + 2));
      } else {
        return asItStands;
      }
      state = holds ? State::Taken : State::Skipped;
      elseSeen = false;
      any = out.back().touched = true;
      i = close + 1;
      continue;
    }
    if (text[i] == kEnd) {
      if (state == State::Skipped) out.back().touched = true;
      out.push_back({});
    } else if (state == State::Skipped) {
      out.back().touched = true;
    } else {
      out.back().text += static_cast<char>(text[i]);
    }
    ++i;
  }
  if (state != State::Outside || !any) return asItStands;
  out.pop_back();  // after the last line end
  return out;
}

// The substitution as it was before values were put in as a person writes
// them: each placeholder found in its exact spelling replaced in turn, in
// any case, in the line as the earlier ones left it, with the values as the
// record holds them (first and last name with a blank after them, state
// and ZIP code at their full width). No conditions.
inline Lines FieldWidthSubstitute(const Lines& letter, const Fields& to, const Fields& me, const std::string& date) {
  const std::array<std::string, 13> values = ModelValues(to, me, date);
  // Left to right, without overlap, not looking into what it inserted.
  auto replace = [](const std::string& line, const std::string& search, const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
      if (SameIgnoringCase(line.substr(i, search.size()), search)) {
        out += value;
        i += search.size();
      } else {
        out += line[i++];
      }
    }
    return out;
  };
  Lines printed;
  for (std::string line : letter) {
    std::vector<std::size_t> found;
    for (std::size_t k = 0; k < kPlaceholders.size(); ++k)
      if (line.find(kPlaceholders[k]) != std::string::npos) found.push_back(k);
    bool emptying = false;
    for (std::size_t k : found) {
      line = replace(line, kPlaceholders[k], values[k]);
      if (kPlaceholders[k] != "<DATE>") emptying = true;
    }
    if (!(emptying && TrimModel(line).empty())) printed.push_back(line);
  }
  return printed;
}

// The merge of a letter for one recipient, before the re-wrap.
inline Lines ModelSubstitute(const Lines& letter, const Fields& to, const Fields& me, const std::string& date) {
  const std::array<std::string, 13> values = ModelValues(to, me, date);
  Lines printed;
  for (const ConditionedLine& line : ModelConditions(letter, values)) {
    bool dropped = false;
    const std::string text = ModelLine(line.text, values, dropped);
    if (dropped || (line.touched && TrimModel(text).empty())) continue;
    printed.push_back(text);
  }
  return printed;
}

// Pieces of placeholders, whole ones in any case, stray brackets and text;
// with `conditions`, pieces of conditions too.
inline std::string RandomText(std::mt19937& random, std::size_t most, bool conditions = false) {
  static const std::vector<std::string> kPieces = {
      "<", ">", "<<", "x", "Ab", " ", "  ", "\t", "<FIRST", "NAME>", "<LAST", "<NOTE", "1>", "2>", "<MY", "<ST",
      "ATE>", "REET>", "<name>", "<City>", "<zip>", "<Note1>", "<date>", ",", "."};
  static const std::vector<std::string> kConditionPieces = {
      "<IF NOTE1>", "<IF STATE=IL>", "<IF CITY!=rome >", "<ELSE>", "<ENDIF>", "<IF ", "<IF>", "<IF FOO>", "<IFFY>",
      "<IF NAME=", "<if NOTE1>", "<Else>"};
  std::string text;
  while (text.size() < most && random() % 6 != 0) {
    std::string piece;
    switch (random() % (conditions ? 4 : 3)) {
      case 0: piece = kPlaceholders[random() % kPlaceholders.size()]; break;
      case 3: piece = kConditionPieces[random() % kConditionPieces.size()]; break;
      default: piece = kPieces[random() % kPieces.size()];
    }
    if (text.size() + piece.size() > most) break;
    text += piece;
  }
  return text;
}

// A letter whose conditions are mostly well formed: conditions around
// random text, within a line or across lines, some with <ELSE>; now and
// then one piece out of place.
inline Lines RandomConditionalLetter(std::mt19937& random) {
  static const std::vector<std::string> kTests = {"NOTE1", "STATE=IL", "STATE!=il", "CITY=Springfield ", "NAME",
                                                  "FIRSTNAME", "NOTE2=", "ZIP=62701", "DATE", "MYNOTE1!=<x"};
  Lines lines(1);
  auto text = [&] { lines.back() += RandomText(random, 1 + random() % 40); };
  auto maybeBreak = [&] {
    if (random() % 3 == 0) lines.emplace_back();
  };
  for (int parts = 1 + static_cast<int>(random() % 6); parts > 0; --parts) {
    text();
    maybeBreak();
    lines.back() += "<IF " + kTests[random() % kTests.size()] + ">";
    text();
    maybeBreak();
    if (random() % 2 == 0) {
      lines.back() += "<ELSE>";
      text();
      maybeBreak();
    }
    lines.back() += "<ENDIF>";
    maybeBreak();
  }
  if (random() % 8 == 0) lines[random() % lines.size()] += random() % 2 == 0 ? "<ELSE>" : "<IF NOTE2>";
  return lines;
}

// Mostly plain values, now and then one made of placeholder pieces.
inline std::string RandomValue(std::mt19937& random, std::size_t width, const std::string& plain) {
  switch (random() % 4) {
    case 0: return RandomText(random, width);
    case 1: return "";
    default: return plain.substr(0, width);
  }
}

inline Fields RandomFields(std::mt19937& random) {
  std::string name = RandomValue(random, 30, "Smith John");
  return {name,
          RandomValue(random, 30, "12 Oak Street"),
          RandomValue(random, 20, "Springfield"),
          RandomValue(random, 2, "IL"),
          RandomValue(random, 10, "62701"),
          RandomValue(random, 18, "555-0100"),
          RandomValue(random, 43, "a customer since 2019"),
          RandomValue(random, 43, "  ")};
}

inline bool BlankOnly(const std::string& text) { return text.find_first_not_of(std::string(" \t\0", 3)) == std::string::npos; }

// i = 0; repeat: i += 1; a line longer than 75 breaks after its last blank
// within 75; the rest (trailing blanks removed) goes in front of the next
// line, or into a new line inserted before a next line that is empty; until
// the step in which i reached n.
inline std::vector<std::string> ModelRewrap(std::vector<std::string> lines) {
  std::size_t n = lines.size();
  for (std::size_t i = 1; i <= n; ++i) {
    std::string& line = lines[i - 1];
    if (line.size() <= 75) continue;
    std::size_t r = 0;
    for (std::size_t pos = 75; pos >= 1; --pos)
      if (line[pos - 1] == ' ') {
        r = pos;
        break;
      }
    if (r == 0) continue;
    std::string rest = line.substr(r);
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    line = line.substr(0, r);
    if (i + 1 > n || BlankOnly(lines[i])) {
      lines.insert(lines.begin() + static_cast<long>(i), "");
      ++n;
    }
    std::string next = lines[i];
    while (!next.empty() && next.front() == ' ') next.erase(0, 1);
    lines[i] = rest + " " + next;
  }
  return lines;
}

inline std::vector<std::string> RandomLetter(std::mt19937& random) {
  std::vector<std::string> lines(1 + random() % 12);
  for (std::string& line : lines) {
    switch (random() % 5) {
      case 0: break;  // a paragraph break
      case 1: line = std::string(1 + random() % 3, " \t"[random() % 2]); break;
      default:
        for (int words = static_cast<int>(random() % 90); words > 0; --words) {
          line += std::string(1 + random() % (random() % 8 == 0 ? 90 : 9), static_cast<char>('a' + random() % 26));
          line += std::string(1 + random() % 3 * (random() % 6 == 0), ' ');
        }
    }
  }
  return lines;
}

}  // namespace testing_support::merge_model
