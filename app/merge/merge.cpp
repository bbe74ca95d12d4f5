#include "app/merge/merge.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

#include "app/merge/merge_conditions.h"
#include "services/line_files.h"
#include "services/screen_context.h"
#include "services/strings.h"

namespace {

// ---- The values of one letter -----------------------------------------------

constexpr std::string_view kDatePlaceholder = "<DATE>";

// A record field as it is stored, without a copy.
template <std::size_t N>
std::string_view FieldView(const std::array<char, N>& field) {
  return {field.data(), N};
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\0'; }

// A field without its leading and trailing blanks, tabs and NUL bytes, in place.
std::string_view Trimmed(std::string_view text) {
  std::size_t first = 0, last = text.size();
  // Fields are padded with blanks: eight at a time first.
  constexpr uint64_t kEightBlanks = 0x2020202020202020ull;
  for (uint64_t word = 0; last >= 8; last -= 8) {
    std::memcpy(&word, text.data() + last - 8, 8);
    if (word == kEightBlanks) continue;
    // The blanks at the end of the first word that is not all blanks.
    if constexpr (std::endian::native == std::endian::little)
      last -= static_cast<std::size_t>(std::countl_zero(word ^ kEightBlanks)) / 8;
    break;
  }
  while (last > first && IsBlank(text[last - 1])) --last;
  while (first < last && IsBlank(text[first])) ++first;
  return text.substr(first, last - first);
}

constexpr std::size_t kFirstNameIndex = 1, kLastNameIndex = 2;
constexpr std::size_t kDateIndex = 10;  // "<DATE>" among the values

constexpr const auto& kPlaceholders = kMergePlaceholders;
static_assert(kPlaceholders[kFirstNameIndex] == "<FIRSTNAME>" && kPlaceholders[kLastNameIndex] == "<LASTNAME>");
static_assert(kPlaceholders[kDateIndex] == kDatePlaceholder);

// What the substitution keeps from one letter to the next: the values, each
// worked out when a line first needs it.
struct MergeScratch {
  PlaceholderValues values;
  PlaceholderValues cores;  // the values without their trailing blanks
  uint32_t ready = 0;  // bit k: values[k] and cores[k] are this letter's
  const PersonRecord* recipient = nullptr;
  const PersonRecord* sender = nullptr;
  std::string_view date;
  std::string first, last;
  bool replaced = false;  // a placeholder was replaced since the error code was last set
};

void SetPlaceholderValues(MergeScratch& m, const PersonRecord& r, const PersonRecord& sender, std::string_view date) {
  m.recipient = &r;
  m.sender = &sender;
  m.date = date;
  m.ready = 0;
}

std::string_view ValueOf(MergeScratch& m, std::size_t k) {
  const PersonRecord& r = *m.recipient;
  switch (k) {
    case 0: return Trimmed(FieldView(r.name));
    case kFirstNameIndex:
    case kLastNameIndex: {
      const std::string_view name = (m.ready & 1u) != 0 ? m.values[0] : Trimmed(FieldView(r.name));
      const std::size_t blank = name.find(' ');
      std::string& part = k == kFirstNameIndex ? m.first : m.last;
      part.clear();
      if (blank != std::string_view::npos)
        part.append(k == kFirstNameIndex ? name.substr(blank + 1) : name.substr(0, blank)).push_back(' ');
      return part;
    }
    case 3: return Trimmed(FieldView(r.street));
    case 4: return Trimmed(FieldView(r.city));
    case 5: return FieldView(r.state);
    case 6: return FieldView(r.zip);
    case 7: return Trimmed(FieldView(r.phone));
    case 8: return Trimmed(FieldView(r.note1));
    case 9: return Trimmed(FieldView(r.note2));
    case kDateIndex: return m.date;
    case 11: return Trimmed(FieldView(m.sender->note1));
    default: return Trimmed(FieldView(m.sender->note2));
  }
}

// Empty once trimmed: nothing but blanks, tabs and NUL bytes.
bool OnlyBlanks(std::string_view text) { return std::all_of(text.begin(), text.end(), IsBlank); }

std::string_view RightTrimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Makes the values of the placeholders in `wanted` this letter's.
void WorkOutValues(MergeScratch& m, uint32_t wanted) {
  for (uint32_t todo = wanted & ~m.ready; todo != 0; todo &= todo - 1) {
    const auto k = static_cast<std::size_t>(std::countr_zero(todo));
    m.values[k] = ValueOf(m, k);
    m.cores[k] = RightTrimmed(m.values[k]);
    m.ready |= 1u << k;
  }
}

inline void NeedValues(MergeScratch& m, uint32_t wanted) {
  if ((wanted & ~m.ready) != 0) WorkOutValues(m, wanted);
}

// Letters and digits of code page 437: A-Z, a-z, 0-9 and the accented and
// Greek letters.
bool IsLetterOrDigit(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || (u >= 0x80 && u <= 0x9A) ||
         (u >= 0xA0 && u <= 0xA5) || (u >= 0xE0 && u <= 0xEB) || u == 0xED || u == 0xEE;
}

// Only A-Z and a-z have a case.
char LowerCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool MatchesCaselessAt(std::string_view line, std::size_t at, std::string_view text) {
  if (line.size() - at < text.size()) return false;
  for (std::size_t k = 1; k < text.size(); ++k)  // text[0] is the '<' already matched
    if (LowerCase(line[at + k]) != LowerCase(text[k])) return false;
  return true;
}

// ---- The placeholders of a line ---------------------------------------------

// What a line's placeholders are, worked out from the line alone, so that a
// print run does it once however many letters the line goes into.
//
// Only a placeholder the line holds in its exact spelling is replaced, and
// then wherever it stands in any case. The line is read once from left to
// right: the values are text, never searched again.
struct LinePlan {
  uint32_t found = 0;  // bit k: the line holds kPlaceholders[k]
  bool lone = false;   // the line is one placeholder and nothing else
  struct Piece {
    std::size_t from, length;  // the line's text from `from`
    std::size_t value;         // then the value of this placeholder; kPlaceholders.size() for none
    bool blank;                // the text is blanks only
  };
  std::vector<Piece> pieces;
};

LinePlan PlanLine(std::string_view line) {
  LinePlan plan;
  for (std::size_t at = line.find('<'); at != std::string_view::npos; at = line.find('<', at + 1))
    for (std::size_t k = 0; k < kPlaceholders.size(); ++k)
      if (line.substr(at).starts_with(kPlaceholders[k])) plan.found |= 1u << k;
  if (plan.found == 0) return plan;
  std::size_t text = 0;  // where the text of the next piece begins
  for (std::size_t at = line.find('<'); at != std::string_view::npos; at = line.find('<', at)) {
    std::size_t match = kPlaceholders.size();
    for (std::size_t k = 0; k < kPlaceholders.size() && match == kPlaceholders.size(); ++k)
      if ((plan.found >> k & 1u) != 0 && MatchesCaselessAt(line, at, kPlaceholders[k])) match = k;
    if (match == kPlaceholders.size()) {
      ++at;
      continue;
    }
    plan.pieces.push_back({text, at - text, match, OnlyBlanks(line.substr(text, at - text))});
    at += kPlaceholders[match].size();
    text = at;
  }
  plan.pieces.push_back({text, line.size() - text, kPlaceholders.size(), OnlyBlanks(line.substr(text))});
  plan.lone = plan.pieces.size() == 2 && plan.pieces[0].length == 0 && plan.pieces[1].length == 0;
  return plan;
}

// The pieces of `plan` with their values put in as a person writes them:
// a value is used without its trailing blanks where something to print
// follows it on the line (at the end of the line it stays whole); the
// blank after a first or last name stays only before a letter, a digit or
// another placeholder; an empty value takes one blank beside it with it
// (the one after it, else the one before). With `skip`, the first piece's
// first `skip` characters are left out (they stand as they are).
// The text is made in `storage`, which is only ever grown (its size is not
// the text's), and returned.
std::string_view PutTogether(std::string_view from, const LinePlan& plan, MergeScratch& m, std::string& storage,
                             std::size_t skip = 0) {
  const std::vector<LinePlan::Piece>& pieces = plan.pieces;
  std::size_t most = from.size() - skip;
  for (const LinePlan::Piece& p : pieces)
    if (p.value < kPlaceholders.size()) most += m.values[p.value].size() + 1;
  if (storage.size() < most) storage.resize(std::max(most, 2 * storage.size()));
  char* const start = storage.data();
  char* end = start;
  const auto put = [&end](std::string_view text) {
    if (text.empty()) return;
    std::memcpy(end, text.data(), text.size());
    end += text.size();
  };
  // Whether something to print follows piece j's value.
  const auto textAfter = [&](std::size_t j) {
    for (std::size_t k = j + 1; k < pieces.size(); ++k) {
      if (!pieces[k].blank) return true;
      if (pieces[k].value < kPlaceholders.size() && !m.cores[pieces[k].value].empty()) return true;
    }
    return false;
  };
  bool takeBlank = false;  // the text that comes next gives up its first blank
  for (std::size_t j = 0; j < pieces.size(); ++j) {
    const LinePlan::Piece& p = pieces[j];
    std::string_view text = from.substr(p.from, p.length);
    if (j == 0) text.remove_prefix(skip);
    if (takeBlank && text.starts_with(' ')) text.remove_prefix(1);
    takeBlank = false;
    put(text);
    if (p.value == kPlaceholders.size()) break;
    const std::string_view value = m.values[p.value];
    const std::string_view core = m.cores[p.value];
    const LinePlan::Piece& next = pieces[j + 1];
    if (core.empty()) {
      if (next.length > 0 && from[next.from] == ' ')
        takeBlank = true;
      else if (end != start && end[-1] == ' ')
        --end;
    } else if (p.value == kFirstNameIndex || p.value == kLastNameIndex) {
      put(core);
      const bool joined = next.length > 0 ? IsLetterOrDigit(from[next.from]) : next.value < kPlaceholders.size();
      if (joined) *end++ = ' ';
    } else {
      // Most values have no trailing blanks: only a state or ZIP code does.
      put(core.size() == value.size() || !textAfter(j) ? value : core);
    }
  }
  return {start, static_cast<std::size_t>(end - start)};
}

// A line that is one placeholder and nothing else, as PutTogether makes
// it: the value in place (a name without its blank, nothing for an empty
// value).
std::string_view LoneValue(const LinePlan& plan, const MergeScratch& m) {
  const std::size_t k = plan.pieces.front().value;
  if (m.cores[k].empty()) return {};
  return k == kFirstNameIndex || k == kLastNameIndex ? m.cores[k] : m.values[k];
}

// The line `from` with its placeholders replaced as `plan` (made from it)
// says: `from` itself when it holds none, otherwise the text made in
// `buffer` (whose storage is used again) or a value where it lies. `dropped`
// is set when the line should be dropped (emptied by a placeholder other
// than the date).
std::string_view Substituted(std::string_view from, const LinePlan& plan, std::string& buffer, MergeScratch& m,
                             bool& dropped) {
  dropped = false;
  if (plan.found == 0) return from;  // most lines hold no placeholder
  NeedValues(m, plan.found);
  const std::string_view text = plan.lone ? LoneValue(plan, m) : PutTogether(from, plan, m, buffer);
  m.replaced = true;
  dropped = (plan.found & ~(1u << kDateIndex)) != 0 && OnlyBlanks(text);
  return text;
}

// The same from character `skip` on, for a line that holds text there for
// certain (and so is never dropped).
std::string_view SubstitutedFrom(std::string_view from, const LinePlan& plan, std::size_t skip, std::string& buffer,
                                 MergeScratch& m) {
  NeedValues(m, plan.found);
  const std::string_view text = PutTogether(from, plan, m, buffer, skip);
  m.replaced = true;
  return text;
}

// A replacement leaves the string services' error code at 0, as the
// services' own replacing does: set once for all the replacements made.
void SetErrorCodeOfReplacing(MergeScratch& m) {
  if (!m.replaced) return;
  SetLastError(0);
  m.replaced = false;
}

// The start of a letter: its values, and its conditions decided by them.
void StartLetter(MergeScratch& m, LetterConditions& conditions, const PersonRecord& recipient,
                 const PersonRecord& sender, std::string_view date) {
  SetPlaceholderValues(m, recipient, sender, date);
  if (!conditions.active()) return;
  NeedValues(m, conditions.tested());
  conditions.decide(m.values);
}

// Letter line `index` merged: the conditions applied (into `conditioned`
// where they change it), then the placeholders (into `buffer` where there
// are any); `plan` is the line's own when the conditions leave it alone.
// The text in `out`; false when the line goes.
bool MergeLetterLine(const LetterConditions& conditions, std::size_t index, const std::string& line,
                     const LinePlan& plan, std::string& conditioned, std::string& buffer, MergeScratch& m,
                     std::string_view& out) {
  bool dropped = false;
  if (!conditions.affects(index)) {
    out = Substituted(line, plan, buffer, m, dropped);
    return !dropped;
  }
  const bool touched = conditions.lineText(index, line, conditioned);
  out = Substituted(conditioned, PlanLine(conditioned), buffer, m, dropped);
  return !dropped && !(touched && OnlyBlanks(out));
}

// ---- The re-wrap at the margin ----------------------------------------------

// Where a line longer than the margin breaks: just after its last blank
// within the margin; npos when it stays as it is.
std::size_t BreakAfter(std::string_view line) {
  if (line.size() <= static_cast<std::size_t>(kPrintWidth)) return std::string_view::npos;
  const std::size_t blank = line.rfind(' ', kPrintWidth - 1);
  return blank == std::string_view::npos ? blank : blank + 1;
}

// The re-wrap line by line, as the lines come: each line is given with
// whether the line after it holds text (there is one and it is not blank
// only), and every line that comes out is handed to emit(text, blankAfter)
// in order; the text is only valid during the call.
//
// A line longer than the margin breaks just after its last blank in reach.
// The rest, without its trailing blanks, goes in front of the next line
// (whose leading blanks it replaces with one) when that holds text, and
// otherwise becomes new lines of its own, each with a blank after it,
// breaking again while it is too long.
class LineRewrap {
 public:
  explicit LineRewrap(RewrapScratch& scratch) : s_(scratch) {}

  // Whether the rest of the last line goes in front of the next.
  bool carrying() const { return carrying_; }
  // The rest of a line broken elsewhere, `start` then `end`, goes in front
  // of the next line.
  void carry(std::string_view start, std::string_view end) {
    s_.carry.assign(start).append(end);
    carrying_ = true;
  }

  // The line as the re-wrap takes it: with the rest of the line before in
  // front, when there is one. Valid until the next call.
  std::string_view joined(std::string_view line) {
    if (!carrying_) return line;
    s_.joined.assign(s_.carry).push_back(' ');
    s_.joined.append(line.substr(std::min(line.find_first_not_of(' '), line.size())));
    carrying_ = false;
    return s_.joined;
  }

  template <class Emit>
  void feed(std::string_view line, bool nextHoldsText, Emit&& emit) {
    line = joined(line);
    const std::size_t keep = BreakAfter(line);
    if (keep == std::string_view::npos) return emit(line, false);
    std::size_t end = line.size();
    while (end > keep && line[end - 1] == ' ') --end;
    std::string_view rest = line.substr(keep, end - keep);
    emit(line.substr(0, keep), false);
    if (nextHoldsText) {
      s_.carry.assign(rest);
      carrying_ = true;
      return;
    }
    breakRest(rest, emit);
  }

  // The rest of a broken line (without trailing blanks) that the next line
  // does not take: lines of its own, each with a blank after it.
  template <class Emit>
  static void breakRest(std::string_view rest, Emit&& emit) {
    for (;;) {
      if (rest.size() + 1 <= static_cast<std::size_t>(kPrintWidth)) return emit(rest, true);
      // The added blank lies beyond the margin: only the rest's own blanks break it.
      const std::size_t blank = rest.rfind(' ', kPrintWidth - 1);
      if (blank == std::string_view::npos) return emit(rest, true);
      emit(rest.substr(0, blank + 1), false);
      std::size_t restEnd = rest.size();
      while (restEnd > blank + 1 && rest[restEnd - 1] == ' ') --restEnd;
      rest = rest.substr(blank + 1, restEnd - (blank + 1));
    }
  }

 private:
  RewrapScratch& s_;
  bool carrying_ = false;  // s_.carry goes in front of the next line
};

// A new empty line at the end of `out`, with the storage of a spare one
// when there is one.
std::string& AddLine(std::vector<std::string>& out, RewrapScratch& scratch) {
  if (scratch.spare.empty()) return out.emplace_back();
  std::string& line = out.emplace_back(std::move(scratch.spare.back()));
  scratch.spare.pop_back();
  line.clear();
  return line;
}

// ---- Pages ------------------------------------------------------------------

constexpr std::string_view kLineEnd = "\r\n";

// Printed rows made once for a whole run: each row's bytes with its CR LF,
// one after the other, and where each row's bytes end.
struct LaidOutRows {
  std::string bytes;
  std::vector<std::size_t> ends;

  void add(std::string_view text, bool blankAfter) {
    bytes.append(text);
    if (blankAfter) bytes.push_back(' ');
    bytes.append(kLineEnd);
    ends.push_back(bytes.size());
  }
};

// Rows of CR LF alone: the most a page ends with.
constexpr std::array<char, 2 * kPageLines> kEmptyRows = [] {
  std::array<char, 2 * kPageLines> rows{};
  for (std::size_t k = 0; k < rows.size(); k += 2) rows[k] = '\r', rows[k + 1] = '\n';
  return rows;
}();

// Lines laid out as the printer gets them: CR LF after each, every 65 lines
// the page's 66th row empty, and after the last line empty rows to the end
// of its page (a whole page of them after a full page).
class PageLayout {
 public:
  explicit PageLayout(std::string& out) : out_(out) {}
  void line(std::string_view text, bool blankAfter) {
    out_.append(text);
    if (blankAfter)
      out_.append(" \r\n", 3);
    else
      out_.append(kLineEnd);
    if (++row_ == kPageLines - 1) {
      out_.append(kLineEnd);
      row_ = 0;
    }
  }
  // Rows laid out ahead, as line() would lay them out one by one: as many
  // at a time as the page has room for.
  void rows(const LaidOutRows& rows) {
    std::size_t done = 0, from = 0;
    while (done < rows.ends.size()) {
      const std::size_t take = std::min(kPageLines - 1 - row_, rows.ends.size() - done);
      const std::size_t to = rows.ends[done + take - 1];
      out_.append(rows.bytes.data() + from, to - from);
      from = to;
      done += take;
      if ((row_ += take) == kPageLines - 1) {
        out_.append(kLineEnd);
        row_ = 0;
      }
    }
  }
  void finish() { out_.append(kEmptyRows.data(), 2 * (kPageLines - row_)); }

 private:
  std::string& out_;
  std::size_t row_ = 0;  // lines on the page so far
};

// ---- One letter for many recipients -----------------------------------------

// Letter lines [first, last) that hold no placeholder and no condition: the
// same in every letter, and so, unless the line before them leaves the rest
// of a broken line to join, re-wrapped once for the run.
struct FixedLines {
  std::size_t first = 0, last = 0;
  bool firstHoldsText = false;
  LaidOutRows rows;
  // When the last line breaks and what follows it decides how: that line
  // (the rest of the one before joined in), re-wrapped with each letter.
  bool lastLater = false;
  std::string lastText;
};

// The rows a line with placeholders makes before its first placeholder,
// when no rest of a line before is joined to it and the line after it
// holds no text: its first row and those its rest breaks into within that
// text. The rest from `resume` on is broken with each letter.
struct FixedStart {
  LaidOutRows rows;  // none: not known ahead
  std::size_t keep = 0;    // where the first row ends
  std::size_t resume = 0;
  bool holdsText = false;  // the text before `resume` holds more than blanks
};

// Where the text before a line's first placeholder ends for certain, in
// every letter: an empty value takes a blank before it with it, and the
// re-wrap drops trailing blanks, so the text is counted without its own.
std::size_t SureTextEnd(std::string_view line, const LinePlan& plan) {
  std::size_t end = plan.pieces.front().length;
  while (end > 0 && line[end - 1] == ' ') --end;
  return end;
}

FixedStart StartRows(std::string_view line, const LinePlan& plan) {
  FixedStart start;
  const std::size_t sure = SureTextEnd(line, plan);
  constexpr auto kWidth = static_cast<std::size_t>(kPrintWidth);
  if (sure <= kWidth) return start;
  // Every break looked for below lies within the sure text: the same for
  // every value (LineRewrap::feed, then breakRest).
  const std::size_t keep = BreakAfter(line.substr(0, sure));
  if (keep == std::string_view::npos) return start;
  start.rows.add(line.substr(0, keep), false);
  start.keep = keep;
  std::size_t at = keep;
  while (at + kWidth <= sure) {
    const std::size_t blank = line.substr(at, kWidth).rfind(' ');
    if (blank == std::string_view::npos) break;
    start.rows.add(line.substr(at, blank + 1), false);
    at += blank + 1;
  }
  start.resume = at;
  start.holdsText = !OnlyBlanks(line.substr(0, at));
  return start;
}

// A letter's lines as a print run reads them, once for the whole run: with
// the plan of each line's placeholders, the letter's conditions, and the
// rows that are the same in every letter.
struct RunLetter {
  const std::vector<std::string>* lines = nullptr;
  std::vector<LinePlan> plans;
  LetterConditions conditions;
  std::vector<FixedLines> fixed;
  std::vector<FixedStart> starts;  // per line
  // The letter in order: fixed[index], or (merged with each letter) line index.
  struct Part {
    bool fixed;
    std::size_t index;
  };
  std::vector<Part> parts;

  explicit RunLetter(const std::vector<std::string>& letterLines) : lines(&letterLines), conditions(letterLines) {
    plans.reserve(letterLines.size());
    for (const std::string& line : letterLines) plans.push_back(PlanLine(line));
    starts.resize(letterLines.size());
    for (std::size_t k = 0; k < letterLines.size();) {
      if (!isFixed(k)) {
        if (!conditions.affects(k)) starts[k] = StartRows(letterLines[k], plans[k]);
        parts.push_back({false, k++});
        continue;
      }
      std::size_t last = k;
      while (last < letterLines.size() && isFixed(last)) ++last;
      parts.push_back({true, fixed.size()});
      fixed.push_back(layOut(k, last));
      k = last;
    }
  }

 private:
  bool isFixed(std::size_t k) const { return !conditions.affects(k) && plans[k].found == 0; }

  // Lines [first, last) re-wrapped as they are when no rest comes before them.
  FixedLines layOut(std::size_t first, std::size_t last) const {
    const std::vector<std::string>& text = *lines;
    FixedLines run;
    run.first = first;
    run.last = last;
    run.firstHoldsText = !OnlyBlanks(text[first]);
    RewrapScratch scratch;
    LineRewrap rewrap(scratch);
    const auto add = [&run](std::string_view row, bool blankAfter) { run.rows.add(row, blankAfter); };
    for (std::size_t k = first; k + 1 < last; ++k) rewrap.feed(text[k], !OnlyBlanks(text[k + 1]), add);
    if (last == text.size()) {
      rewrap.feed(text[last - 1], false, add);
      return run;
    }
    const std::string_view lastLine = rewrap.joined(text[last - 1]);
    if (BreakAfter(lastLine) == std::string_view::npos) {
      add(lastLine, false);
    } else {
      run.lastLater = true;
      run.lastText.assign(lastLine);
    }
    return run;
  }
};

// Two lines at a time, where they changed: the one being laid out and the
// one after it.
struct LineBuffers {
  std::array<std::string, 2> substituted, conditioned;
};

// The letter merged with the values set in `m` and its conditions decided
// (substituted, the emptied lines dropped, re-wrapped) and laid out as
// pages, in one pass, appended to `out`: the bytes of AppendPrintedPages
// over MergeLines. The rows that are the same in every letter are copied
// as they were laid out for the run; the other lines are merged and
// re-wrapped here. `buffers` keep their storage from one letter to the next.
void AppendMergedPages(const RunLetter& letter, MergeScratch& m, RewrapScratch& scratch, LineBuffers& buffers,
                       std::string& out) {
  const std::vector<std::string>& lines = *letter.lines;
  PageLayout page(out);
  LineRewrap rewrap(scratch);
  const auto emit = [&page](std::string_view text, bool blankAfter) { page.line(text, blankAfter); };
  // The last line given, held until the next kept line shows whether it
  // holds text; with the rows it makes ahead of its placeholders, when those
  // stand (no rest is joined to it). A line held from `resume` on is the
  // letter's line `heldLine` up to there.
  std::string_view held;
  const FixedStart* heldStart = nullptr;
  std::size_t heldLine = 0;
  bool holding = false, heldFromResume = false;
  const auto feedHeld = [&](bool nextHoldsText) {
    if (!holding) return;
    holding = false;
    if (heldStart == nullptr) return rewrap.feed(held, nextHoldsText, emit);
    const FixedStart& start = *heldStart;
    const std::size_t from = heldFromResume ? 0 : start.resume;
    std::size_t end = held.size();
    while (end > from && held[end - 1] == ' ') --end;
    if (!nextHoldsText) {
      page.rows(start.rows);
      return LineRewrap::breakRest(held.substr(from, end - from), emit);
    }
    if (!heldFromResume) return rewrap.feed(held, nextHoldsText, emit);
    // As feed() breaks it: the first row, and the rest goes in front of the next line.
    const std::string_view line = lines[heldLine];
    emit(line.substr(0, start.keep), false);
    rewrap.carry(line.substr(start.keep, start.resume - start.keep), held.substr(0, end));
  };
  const auto hold = [&](std::string_view text, const FixedStart* start) {
    if (!rewrap.carrying() && text.size() <= static_cast<std::size_t>(kPrintWidth))
      return page.line(text, false);  // as feed() lays it out, whatever follows
    held = text;
    heldStart = start != nullptr && !start->rows.ends.empty() && !rewrap.carrying() ? start : nullptr;
    heldFromResume = false;
    holding = true;
  };
  std::size_t b = 0;  // the buffers the next merged line goes into
  for (const RunLetter::Part& part : letter.parts) {
    if (part.fixed) {
      const FixedLines& run = letter.fixed[part.index];
      feedHeld(run.firstHoldsText);
      if (!rewrap.carrying()) {
        page.rows(run.rows);
        if (run.lastLater) hold(run.lastText, nullptr);
        continue;
      }
      for (std::size_t k = run.first; k < run.last; ++k) {
        feedHeld(!OnlyBlanks(lines[k]));
        hold(lines[k], nullptr);
      }
      continue;
    }
    const std::size_t k = part.index;
    const FixedStart& start = letter.starts[k];
    if (start.holdsText) {
      // Its text up to `resume` stands in every letter: only the rest is made.
      feedHeld(true);
      if (!rewrap.carrying()) {
        held = SubstitutedFrom(lines[k], letter.plans[k], start.resume, buffers.substituted[b], m);
        heldStart = &start;
        heldLine = k;
        heldFromResume = holding = true;
        b = 1 - b;
        continue;
      }
    }
    std::string_view text;
    if (!letter.conditions.affects(k)) {
      bool dropped = false;
      text = Substituted(lines[k], letter.plans[k], buffers.substituted[b], m, dropped);
      if (dropped) continue;
    } else if (!MergeLetterLine(letter.conditions, k, lines[k], letter.plans[k], buffers.conditioned[b],
                                buffers.substituted[b], m, text)) {
      continue;
    }
    feedHeld(!OnlyBlanks(text));
    hold(text, &start);
    b = 1 - b;
  }
  feedHeld(false);
  page.finish();
  SetErrorCodeOfReplacing(m);
}

}  // namespace

std::vector<std::string> LetterFileLines(std::string_view bytes) { return SplitLetterLines(bytes); }

JobTitles::JobTitles(std::string_view description) : title_(Trimmed(description)) {
  title_.append(" - ");
  prefix_ = title_.size();
}

const std::string& JobTitles::of(const PersonRecord& recipient) {
  title_.resize(prefix_);
  title_.append(Trimmed(FieldView(recipient.name)));
  return title_;
}

std::vector<std::optional<std::string>> MergedLetterLines(const std::vector<std::string>& lines,
                                                          const PersonRecord& recipient, const PersonRecord& sender,
                                                          std::string_view date) {
  LetterConditions conditions(lines);
  MergeScratch m;
  StartLetter(m, conditions, recipient, sender, date);
  std::vector<std::optional<std::string>> merged;
  merged.reserve(lines.size());
  std::string conditioned, buffer;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::string_view text;
    const LinePlan plan = conditions.affects(k) ? LinePlan{} : PlanLine(lines[k]);
    if (MergeLetterLine(conditions, k, lines[k], plan, conditioned, buffer, m, text))
      merged.emplace_back(std::string(text));
    else
      merged.emplace_back(std::nullopt);
  }
  SetErrorCodeOfReplacing(m);
  return merged;
}

std::string MergedLine(std::string_view line, const PersonRecord& person, const PersonRecord& sender,
                       std::string_view date) {
  MergeScratch m;
  SetPlaceholderValues(m, person, sender, date);
  std::string buffer;
  bool dropped = false;
  std::string merged(Substituted(line, PlanLine(line), buffer, m, dropped));
  SetErrorCodeOfReplacing(m);
  return merged;
}

void SubstitutePlaceholders(std::vector<std::string>& lines, const PersonRecord& recipient,
                            const PersonRecord& sender, const std::string& date) {
  std::vector<std::optional<std::string>> merged = MergedLetterLines(lines, recipient, sender, date);
  lines.clear();
  for (std::optional<std::string>& line : merged)
    if (line) lines.push_back(std::move(*line));
}

void RewrapLines(std::vector<std::string>& lines) {
  RewrapScratch scratch;
  RewrapLines(lines, scratch);
}

void RewrapLines(std::vector<std::string>& lines, RewrapScratch& scratch) {
  const auto tooLong = [](const std::string& line) { return BreakAfter(line) != std::string::npos; };
  const auto first = std::find_if(lines.begin(), lines.end(), tooLong);
  if (first == lines.end()) return;  // nothing is too long
  // The lines before the first that changes move as they are; after it, a
  // line that comes out unchanged moves, and the others are made in spare
  // storage.
  std::vector<std::string>& out = scratch.out;
  out.clear();
  out.reserve(lines.size() + 8);
  std::move(lines.begin(), first, std::back_inserter(out));
  LineRewrap rewrap(scratch);
  for (auto at = first; at != lines.end(); ++at) {
    const bool nextHoldsText = at + 1 != lines.end() && !OnlyBlanks(*(at + 1));
    rewrap.feed(*at, nextHoldsText, [&](std::string_view text, bool blankAfter) {
      if (!blankAfter && text.data() == at->data() && text.size() == at->size()) {
        out.push_back(std::move(*at));
        return;
      }
      std::string& line = AddLine(out, scratch);
      line.assign(text);
      if (blankAfter) line.push_back(' ');
    });
  }
  for (std::string& line : lines)
    if (line.capacity() > 15) scratch.spare.push_back(std::move(line));
  lines.swap(out);
  out.clear();
}

std::vector<std::string> MergeLines(std::vector<std::string> lines, const PersonRecord& recipient,
                                    const PersonRecord& sender, const std::string& date) {
  SubstitutePlaceholders(lines, recipient, sender, date);
  RewrapLines(lines);
  return lines;
}

void AppendPrintedPages(const std::vector<std::string>& lines, std::string& out) {
  PageLayout page(out);
  for (const std::string& line : lines) page.line(line, false);
  page.finish();
}

struct LetterMerge::State {
  explicit State(const std::vector<std::string>& letterLines) : letter(letterLines) {}
  RunLetter letter;
  MergeScratch values;
  RewrapScratch rewrap;
  LineBuffers buffers;
};

LetterMerge::LetterMerge(const std::vector<std::string>& letterLines)
    : s_(std::make_unique<State>(letterLines)) {}

LetterMerge::~LetterMerge() = default;

void LetterMerge::appendPages(const PersonRecord& recipient, const PersonRecord& sender, std::string_view date,
                              std::string& out) {
  StartLetter(s_->values, s_->letter.conditions, recipient, sender, date);
  AppendMergedPages(s_->letter, s_->values, s_->rewrap, s_->buffers, out);
}

std::string PrintedPages(const std::vector<std::string>& lines) {
  std::string out;
  AppendPrintedPages(lines, out);
  return out;
}
