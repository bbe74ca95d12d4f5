/*
 * Works out the conditions of a letter in two stages. Reading cuts each line into segments, marked
 * with the condition and branch they belong to, and collects the mistakes found on the way. For
 * each set of values, decide() then settles which conditions hold, and lineText() joins the
 * segments whose branch was taken. The decisions stay until the next decide(), so it has to run
 * before the lines of another recipient are asked for. Segments are offsets, so lineText() needs
 * the very text that was read.
 */
#include "app/merge/merge_conditions.h"

#include <algorithm>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\0'; }

std::string_view RightTrimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool BlankOnly(std::string_view text) { return std::all_of(text.begin(), text.end(), IsBlank); }

// Small letters as capitals, code page 437's accented pairs included.
unsigned char Capital(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  switch (c) {
    case 0x87: return 0x80;  // ç
    case 0x81: return 0x9A;  // ü
    case 0x82: return 0x90;  // é
    case 0x84: return 0x8E;  // ä
    case 0x86: return 0x8F;  // å
    case 0x91: return 0x92;  // æ
    case 0x94: return 0x99;  // ö
    case 0xA4: return 0xA5;  // ñ
    default: return c;
  }
}

// Blanks at the end and the case of letters do not count, so a stored "IL  " equals "il", but "
// IL" does not. A value of nothing but blanks equals an empty text, which makes <IF NOTE1=> hold
// for an empty note.
bool SameText(std::string_view a, std::string_view b) {
  a = RightTrimmed(a), b = RightTrimmed(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Capital(static_cast<unsigned char>(a[i])) != Capital(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// What stands at a '<' of a line, as far as conditions go.
struct Token {
  enum class Kind { Text, If, Else, EndIf, Bad } kind = Kind::Text;
  // Stays 0 for Text and Bad, where the caller does not skip by it.
  std::size_t length = 0;
  std::size_t placeholder = 0;  // for If
  enum class Test { NotEmpty, Equal, NotEqual } test = Test::NotEmpty;
  std::string text;  // for If: the text compared with; for Bad: what is wrong
};

// Compares without the angle brackets, "ZIP" for "<ZIP>", and in exact case; the size of the table
// means no such name.
std::size_t PlaceholderNamed(std::string_view name) {
  for (std::size_t k = 0; k < kMergePlaceholders.size(); ++k) {
    const std::string_view p = kMergePlaceholders[k];
    if (p.substr(1, p.size() - 2) == name) return k;
  }
  return kMergePlaceholders.size();
}

Token Bad(std::string what) {
  Token t;
  t.kind = Token::Kind::Bad;
  t.text = std::move(what);
  return t;
}

// A condition's text in a message, cut where it would crowd the line.
std::string Shown(std::string_view text) {
  constexpr std::size_t kMost = 30;
  return text.size() <= kMost ? std::string(text) : std::string(text.substr(0, kMost)) + "...";
}

Token TokenAt(std::string_view line, std::size_t at) {
  const std::string_view rest = line.substr(at);
  Token t;
  if (rest.starts_with("<ELSE>")) {
    t.kind = Token::Kind::Else;
    t.length = 6;
    return t;
  }
  if (rest.starts_with("<ENDIF>")) {
    t.kind = Token::Kind::EndIf;
    t.length = 7;
    return t;
  }
  if (!rest.starts_with("<IF")) return t;
  if (rest.size() > 3 && rest[3] != ' ' && rest[3] != '>') return t;  // "<IFFY>" is text
  // The first > ends the condition, so the text compared with cannot hold one. A line that ends
  // right after "<IF" also comes here and is reported as unclosed.
  const std::size_t close = rest.find('>');
  if (close == std::string_view::npos) {
    std::string what = "no closing > in ";
    what.append(Shown(rest));
    return Bad(std::move(what));
  }
  // Has to come before the body is cut out: with close at 3, close - 4 would wrap round to a huge
  // length.
  if (close == 3) return Bad("<IF> without a name");
  // In "<IF STATE!=IL>" close is 13, the body is "STATE!=IL", the name ends at 5 and "!=IL" is
  // left, which gives NotEqual with "IL" and a length of 14.
  const std::string_view body = rest.substr(4, close - 4);
  std::size_t nameEnd = 0;
  while (nameEnd < body.size() &&
         ((body[nameEnd] >= 'A' && body[nameEnd] <= 'Z') || (body[nameEnd] >= '0' && body[nameEnd] <= '9')))
    ++nameEnd;
  const std::string_view after = body.substr(nameEnd);
  const std::string written(rest.substr(0, close + 1));
  // The operator must follow the name directly: "<IF STATE = IL>" is refused, because a blank
  // comes after the name.
  if (nameEnd == 0 || !(after.empty() || after.starts_with('=') || after.starts_with("!=")))
    return Bad("not a condition: " + Shown(written));
  t.placeholder = PlaceholderNamed(body.substr(0, nameEnd));
  if (t.placeholder == kMergePlaceholders.size()) return Bad("unknown name in " + Shown(written));
  t.kind = Token::Kind::If;
  t.length = close + 1;
  if (after.starts_with('=')) {
    t.test = Token::Test::Equal;
    t.text = after.substr(1);
  } else if (after.starts_with("!=")) {
    t.test = Token::Test::NotEqual;
    t.text = after.substr(2);
  }
  return t;
}

}  // namespace

LetterConditions::LetterConditions(const std::vector<std::string>& lines) { read(lines); }

// The open condition and its branch carry over from line to line, so one <IF ...> may span many
// lines.
void LetterConditions::read(const std::vector<std::string>& lines) {
  int open = -1;  // the condition being read
  int openLine = 0;
  int depth = 0;  // <IF>s open, so that one mistake is reported once
  bool inElse = false;
  bool anyToken = false;
  lines_.resize(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& text = lines[i];
    Line& line = lines_[i];
    const int lineNumber = static_cast<int>(i) + 1;
    const auto problem = [&](std::string what) { problems_.push_back({lineNumber, std::move(what)}); };
    // Empty segments are kept inside a condition, so that an empty line in a branch not taken
    // still counts as taken out and can be dropped.
    const auto segment = [&](std::size_t from, std::size_t to) {
      if (to > from || open >= 0) line.segments.push_back({from, to - from, open, inElse});
    };
    std::size_t start = 0;
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
      Token t = TokenAt(text, at);
      if (t.kind == Token::Kind::Text) continue;
      anyToken = true;
      line.conditional = true;
      if (t.kind == Token::Kind::Bad) {  // a broken <IF: its <ELSE> and <ENDIF> still belong to it
        problem(std::move(t.text));
        if (depth++ == 0) openLine = lineNumber;
        continue;
      }
      // The text before the token belongs to the state before it, so it is cut off before the
      // switch changes that state.
      segment(start, at);
      switch (t.kind) {
        case Token::Kind::If:
          // A nested <IF ...> still raises the depth, so that its <ENDIF> does not close the outer
          // one.
          if (depth++ > 0) {
            problem("<IF ...> inside another <IF ...>");
            break;
          }
          // The cast relies on Token::Test and Condition::Test listing the same tests in the same
          // order.
          conditions_.push_back({static_cast<Condition::Test>(t.test), t.placeholder, std::move(t.text)});
          tested_ |= 1u << t.placeholder;
          open = static_cast<int>(conditions_.size()) - 1;
          openLine = lineNumber;
          inElse = false;
          break;
        case Token::Kind::Else:
          if (depth == 0)
            problem("<ELSE> without <IF ...>");
          else if (depth == 1 && inElse)
            problem("a second <ELSE> for one <IF ...>");
          // Deeper down, the <ELSE> belongs to the nested <IF ...> and leaves the outer branch
          // alone.
          if (depth == 1) inElse = true;
          break;
        default:  // EndIf
          if (depth == 0) {
            problem("<ENDIF> without <IF ...>");
            break;
          }
          if (--depth == 0) {
            open = -1;
            inElse = false;
          }
      }
      start = at + t.length;
      // The search goes on at at + 1, which is the first character after the token.
      at = start - 1;
    }
    segment(start, text.size());
    // Marks lines that hold no token themselves but lie between <IF ...> and <ENDIF>.
    if (depth > 0) line.conditional = true;
  }
  if (depth > 0) problems_.push_back({openLine, "<IF ...> without <ENDIF>"});
  // The unclosed <IF ...> is added last but may carry an early line number; the stable sort keeps
  // the order of problems within one line.
  std::stable_sort(problems_.begin(), problems_.end(),
                   [](const ConditionProblem& a, const ConditionProblem& b) { return a.line < b.line; });
  active_ = anyToken && problems_.empty();
  decided_.assign(conditions_.size(), 0);
}

void LetterConditions::decide(const PlaceholderValues& values) {
  for (std::size_t c = 0; c < conditions_.size(); ++c) {
    const Condition& condition = conditions_[c];
    const std::string_view value = values[condition.placeholder];
    bool holds = false;
    switch (condition.test) {
      case Condition::Test::NotEmpty: holds = !BlankOnly(value); break;
      case Condition::Test::Equal: holds = SameText(value, condition.text); break;
      case Condition::Test::NotEqual: holds = !SameText(value, condition.text); break;
    }
    decided_[c] = holds ? 1 : 0;
  }
}

// With STATE "IL", "Dear <IF STATE=IL>neighbor<ELSE>friend<ENDIF>," becomes "Dear neighbor,".
// `out` is cleared first, so it must not be the same string as `text`.
bool LetterConditions::lineText(std::size_t index, const std::string& text, std::string& out) const {
  const Line& line = lines_[index];
  out.clear();
  std::size_t kept = 0;
  bool took = false;
  for (const Segment& s : line.segments) {
    // Skipped when the test holds and the segment is in the <ELSE> branch, or when it fails and
    // the segment is in the first branch.
    if (s.condition >= 0 && (decided_[static_cast<std::size_t>(s.condition)] != 0) == s.otherwise) {
      took = true;
      continue;
    }
    out.append(text, s.from, s.length);
    kept += s.length;
  }
  // The length shows tokens that were removed; `took` is needed for empty segments, which do not
  // change it.
  return took || kept < text.size();
}

std::vector<ConditionProblem> ConditionProblems(const std::vector<std::string>& lines) {
  return LetterConditions(lines).problems();
}
