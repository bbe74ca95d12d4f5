/*
 * Reports what a merge would do to a letter that its writer may not expect: lines that drop out,
 * placeholders left standing, broken conditions and values that read wrong. CheckLetter and
 * CheckValues run the merge's own functions for the outcome, and scan the unmerged lines for "<"
 * to learn which placeholders are involved. CheckPlaceholderSpelling needs the letter alone. The
 * findings come back as lists with line numbers from 1, which FindingsText and ValueFindingsText
 * join into one line of text. The letter's lines are not changed.
 */
#include "app/merge/letter_check.h"

#include <algorithm>

#include "app/interchange/person_names.h"
#include "app/merge/merge.h"
#include "app/merge/merge_conditions.h"
#include "services/strings.h"

namespace {

bool IsCapitalOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// "<" a capital letter, capitals or digits, ">" at `at`; its length or 0.
std::size_t PlaceholderLengthAt(const std::string& line, std::size_t at) {
  // The length test comes first so that the characters after "<" can be read; the shortest match
  // is three long, such as "<A>". "<NOTE1>" gives 7, while "<note1>", "<1A>" and "<A B>" give 0.
  if (at + 2 >= line.size() || line[at] != '<' || line[at + 1] < 'A' || line[at + 1] > 'Z') return 0;
  std::size_t end = at + 2;
  while (end < line.size() && IsCapitalOrDigit(line[end])) ++end;
  return end < line.size() && line[end] == '>' ? end - at + 1 : 0;
}

// Compares the whole text, angle brackets and case included.
bool Known(const std::string& text) {
  const std::vector<std::string>& known = KnownPlaceholders();
  return std::find(known.begin(), known.end(), text) != known.end();
}

// The words of the conditions, which look like placeholders but are none.
bool ConditionWord(const std::string& text) { return text == "<ELSE>" || text == "<ENDIF>"; }

// Keeps the order of first appearance, which is the order the messages show.
void AddOnce(std::vector<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

}  // namespace

// Built at the first call and kept until the program ends, so callers may hold on to the
// reference.
const std::vector<std::string>& KnownPlaceholders() {
  static const std::vector<std::string> known(kMergePlaceholders.begin(), kMergePlaceholders.end());
  return known;
}

LetterFindings CheckLetter(const std::vector<std::string>& letterLines, const PersonRecord& recipient,
                           const PersonRecord& sender, const std::string& date) {
  // Depends on the merge giving one entry per letter line, with no value where the line drops out;
  // merged[i] is matched to letterLines[i] by position.
  LetterFindings findings;
  // The merge's own rules decide which lines go.
  const std::vector<std::optional<std::string>> merged = MergedLetterLines(letterLines, recipient, sender, date);
  for (std::size_t i = 0; i < letterLines.size(); ++i) {
    const std::string& line = letterLines[i];
    // Filled for every line, but kept only if the merge turns out to drop that line. Unknown
    // placeholders are recorded either way.
    DroppedLine dropped;
    // The search goes on one character after the last "<", so "<<NAME>" still finds the
    // placeholder at the second one. Nothing is met twice, as a placeholder holds no further "<".
    for (std::size_t at = line.find('<'); at != std::string::npos; at = line.find('<', at + 1)) {
      const std::size_t length = PlaceholderLengthAt(line, at);
      if (length == 0) continue;
      const std::string text = line.substr(at, length);
      if (Known(text))
        AddOnce(dropped.placeholders, text);
      else if (!ConditionWord(text))
        AddOnce(findings.unknownPlaceholders, text);
    }
    if (!merged[i]) {
      dropped.line = static_cast<int>(i) + 1;
      findings.dropped.push_back(std::move(dropped));
    }
  }
  findings.conditionProblems = CheckConditions(letterLines);
  return findings;
}

// Takes no recipient, so a letter's conditions can be checked before anybody is chosen.
std::vector<ConditionProblem> CheckConditions(const std::vector<std::string>& letterLines) {
  return ConditionProblems(letterLines);
}

std::vector<std::string> ConditionProblemLines(const std::vector<ConditionProblem>& problems) {
  std::vector<std::string> lines;
  for (const ConditionProblem& p : problems) lines.push_back("line " + std::to_string(p.line) + ": " + p.what);
  return lines;
}

// Joins the parts with "; ", for example "not replaced: <FOO>; lines dropped: 3 (<NOTE1> empty),
// 5".
std::string FindingsText(const LetterFindings& findings) {
  if (findings.empty()) return "nothing to report";
  std::string text;
  // A broken condition changes the whole letter: it comes first.
  for (const std::string& problem : ConditionProblemLines(findings.conditionProblems))
    text += (text.empty() ? "" : "; ") + problem;
  if (!text.empty() && !findings.unknownPlaceholders.empty()) text += "; ";
  if (!findings.unknownPlaceholders.empty()) {
    text += "not replaced:";
    for (const std::string& p : findings.unknownPlaceholders) text += " " + p;
  }
  if (!findings.dropped.empty()) {
    if (!text.empty()) text += "; ";
    text += findings.dropped.size() == 1 ? "line dropped:" : "lines dropped:";
    for (std::size_t k = 0; k < findings.dropped.size(); ++k) {
      const DroppedLine& d = findings.dropped[k];
      text += (k == 0 ? " " : ", ") + std::to_string(d.line);
      std::string why;
      // Where no placeholder other than <DATE> stood on the dropped line, why stays empty and the
      // line number appears without a reason.
      for (const std::string& p : d.placeholders)
        if (p != "<DATE>") why += (why.empty() ? "" : " ") + p;
      if (!why.empty()) text += " (" + why + " empty)";
    }
  }
  return text;
}

// ---- Values that read wrong -------------------------------------------------

namespace {

bool IsBlankish(char c) { return c == ' ' || c == '\t' || c == '\0' || c == kHardBlank; }

// True for a value of no characters too, as all_of holds for an empty range.
bool Empty(std::string_view value) { return std::all_of(value.begin(), value.end(), IsBlankish); }

// The cast matters: where char is signed, bytes from 128 up would be negative and fail these
// ranges.
bool IsLetter(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= 128 && b <= 168) || b == 225;
}

// A "?" that stood in for a character (a conversion that found no form
// for it): "M?ller", "??", a value that is only "?". A question mark at
// the end of a word ("Really?") is one.
bool LooksReplaced(std::string_view value) {
  const std::string trimmed = Trim(value);
  if (trimmed == "?") return true;
  // Stops before the last character, so a closing "?" is not judged by itself. The bound is
  // written as k + 1 because size() - 1 would wrap for an empty value.
  for (std::size_t k = 0; k + 1 < trimmed.size(); ++k)
    if (trimmed[k] == '?' && (trimmed[k + 1] == '?' || IsLetter(trimmed[k + 1]))) return true;
  return false;
}

template <std::size_t N>
std::string Field(const std::array<char, N>& field) {
  return FieldText(field);
}

// The value the merge puts in for a known placeholder, trimmed.
std::string ValueFor(const std::string& placeholder, const PersonRecord& r, const PersonRecord& sender,
                     const std::string& date) {
  // The name is cut at its first blank: "Brown Anne Marie" gives the last name "Brown" and the
  // first name "Anne Marie". A name of one word gives an empty value for both.
  const std::string name = Trim(Field(r.name));
  const std::size_t blank = name.find(' ');
  if (placeholder == "<NAME>") return name;
  if (placeholder == "<FIRSTNAME>") return blank == std::string::npos ? "" : Trim(name.substr(blank + 1));
  if (placeholder == "<LASTNAME>") return blank == std::string::npos ? "" : name.substr(0, blank);
  if (placeholder == "<STREET>") return Trim(Field(r.street));
  if (placeholder == "<CITY>") return Trim(Field(r.city));
  if (placeholder == "<STATE>") return Trim(Field(r.state));
  if (placeholder == "<ZIP>") return Trim(Field(r.zip));
  if (placeholder == "<PHONE>") return Trim(Field(r.phone));
  if (placeholder == "<NOTE1>") return Trim(Field(r.note1));
  if (placeholder == "<NOTE2>") return Trim(Field(r.note2));
  if (placeholder == "<MYNOTE1>") return Trim(Field(sender.note1));
  if (placeholder == "<MYNOTE2>") return Trim(Field(sender.note2));
  // Whatever matched no test above is taken to be the date, so a placeholder added to the known
  // ones needs its own test here or it would be checked against the date.
  return date;
}

// The known placeholders the line holds in their exact spelling, in order.
std::vector<std::string> ExactPlaceholders(const std::string& line) {
  std::vector<std::string> found;
  for (std::size_t at = line.find('<'); at != std::string::npos; at = line.find('<', at + 1)) {
    const std::size_t length = PlaceholderLengthAt(line, at);
    if (length != 0 && Known(line.substr(at, length))) AddOnce(found, line.substr(at, length));
  }
  return found;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Changes a to z and leaves other bytes alone, which is enough to compare with the known
// placeholders.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  return text;
}

// The name's family part, cut at a plain blank, looks like part of a
// longer family name: a particle ("van der Berg Mary"), a comma before a
// suffix ("O'Brien, Jr. John"), or a suffix as the first given name.
bool FamilyNameLooksCut(const std::string& name) {
  // Expects a trimmed name: the first blank then has a character before it, so family is not empty
  // when back() is called. It is the same cut that ValueFor makes for <FIRSTNAME> and <LASTNAME>.
  const std::size_t blank = name.find(' ');
  if (blank == std::string::npos) return false;
  const std::string family = name.substr(0, blank);
  const std::string rest = Trim(name.substr(blank + 1));
  const std::string second = rest.substr(0, rest.find(' '));
  return IsNameParticle(family) || family.back() == ',' || (!second.empty() && IsNameSuffix(second));
}

}  // namespace

std::vector<ValueFinding> CheckValues(const std::vector<std::string>& letterLines, const PersonRecord& recipient,
                                      const PersonRecord& sender, const std::string& date) {
  std::vector<ValueFinding> findings;
  std::vector<std::string> reported;  // each placeholder once, at its first line
  // First and last name come from one cut, so a doubtful cut is reported once, for whichever of
  // the two placeholders is met first.
  bool splitReported = false;
  const std::string name = Trim(Field(recipient.name));
  for (std::size_t i = 0; i < letterLines.size(); ++i) {
    const std::vector<std::string> used = ExactPlaceholders(letterLines[i]);
    if (used.empty()) continue;
    // A copy of the single line is merged, since the substitution changes the list it is given.
    // Conditions on other lines therefore have no say here.
    std::vector<std::string> one{letterLines[i]};
    SubstitutePlaceholders(one, recipient, sender, date);
    const int line = static_cast<int>(i) + 1;
    for (const std::string& p : used) {
      if (std::find(reported.begin(), reported.end(), p) != reported.end()) continue;
      const std::string value = ValueFor(p, recipient, sender, date);
      std::string text;
      // The tests run in order and the first that holds gives the message, so a value with a
      // doubtful "?" is not also reported for its cut.
      if (LooksReplaced(value))
        text = p + " is " + Quoted(value) + ": a \"?\" stands in for a character";
      else if (Empty(value) && !one.empty())  // a dropped line is reported as dropped
        text = p + " is empty: line " + std::to_string(line) + " is printed as " + Quoted(Trim(one.front()));
      else if (!splitReported && (p == "<FIRSTNAME>" || p == "<LASTNAME>") && FamilyNameLooksCut(name)) {
        text = p + " is " + Quoted(value) + ": the family name of " + Quoted(name) + " is cut at a plain blank";
        splitReported = true;
      }
      // A placeholder is marked as reported only once it has a message. If <NOTE1> is empty on a
      // line that drops out, a later line that is printed with the gap can still report it.
      if (text.empty()) continue;
      reported.push_back(p);
      findings.push_back({line, p, text});
    }
  }
  return findings;
}

std::vector<ValueFinding> CheckPlaceholderSpelling(const std::vector<std::string>& letterLines) {
  std::vector<ValueFinding> findings;
  for (std::size_t i = 0; i < letterLines.size(); ++i) {
    const std::string& line = letterLines[i];
    for (std::size_t at = line.find('<'); at != std::string::npos; at = line.find('<', at + 1)) {
      const std::size_t close = line.find('>', at);
      // With no ">" after this "<" there is none for a later "<" either, so the rest of the line
      // can be left.
      if (close == std::string::npos) break;
      const std::string text = line.substr(at, close - at + 1);
      const std::string upper = Upper(text);
      // Passes over text already in capitals, text that is no placeholder in capitals either, and
      // a line that holds the capital form as well: "Dear <Name>" is reported, "<Name> or <NAME>"
      // is not. A wrong spelling used twice gives two findings.
      if (upper == text || !Known(upper) || line.find(upper) != std::string::npos) continue;
      findings.push_back({static_cast<int>(i) + 1, text,
                          "line " + std::to_string(i + 1) + ": " + text + " is printed as it stands (only " + upper +
                              " in capitals is replaced)"});
    }
  }
  return findings;
}

// Returns an empty string when there are no findings, unlike FindingsText, which then gives a
// sentence of its own.
std::string ValueFindingsText(const std::vector<ValueFinding>& findings) {
  std::string text;
  for (const ValueFinding& f : findings) text += (text.empty() ? "" : "; ") + f.text;
  return text;
}
