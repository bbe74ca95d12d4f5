/*
 * Reads vCard text in layers. The bytes are cut into physical lines, which are joined into logical
 * ones; a state table splits each of those into name, parameters and value; and ReadVcard gathers
 * the properties of the open card until END. The finished person then goes to the sink at once, so
 * the cards are not collected here. Damage is remembered on the card and gets it skipped, or ends
 * the reading with an error text when strict. What has no field becomes a note, on the person or
 * to the sink.
 */
#include "app/interchange/import_vcard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <set>

#include "app/interchange/outside_text.h"
#include "app/interchange/person_names.h"
#include "app/interchange/text_convert.h"

namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed: UTF-8 bytes above 127 are negative where char is signed,
  // and toupper is undefined for those.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// ---- The grammar of a line --------------------------------------------------

// The content-line grammar as a state table. Each character falls into a
// class; the table gives the next state and what to do with the character.
enum class State { Name, ParamName, ParamValue, Quoted, Value, Error };
enum class CharClass { Semicolon, Colon, Equals, Quote, Comma, Other };
// What ParseVcardLine does besides changing state. Keep adds the character to the text the current
// state collects; StartParam, EndParams and NextParamValue close the parameter read so far, if
// there is one; StartValue and Drop only use the character up.
enum class Action { Keep, StartParam, StartValue, EndParams, NextParamValue, Drop };

struct Transition {
  State from;
  CharClass on;
  State to;
  Action action;
};
// Holds a row for each pair ClassOf can produce: six each for Name, ParamName and ParamValue, two
// for Quoted, one for Value. A new state or class needs its rows here and a larger array size,
// because ParseVcardLine refuses a line when Step finds no row.
constexpr std::array<Transition, 21> kGrammar{{
    {State::Name, CharClass::Semicolon, State::ParamName, Action::StartParam},
    {State::Name, CharClass::Colon, State::Value, Action::EndParams},
    {State::Name, CharClass::Equals, State::Error, Action::Drop},
    {State::Name, CharClass::Quote, State::Error, Action::Drop},
    {State::Name, CharClass::Comma, State::Error, Action::Drop},
    {State::Name, CharClass::Other, State::Name, Action::Keep},
    {State::ParamName, CharClass::Semicolon, State::ParamName, Action::StartParam},
    {State::ParamName, CharClass::Colon, State::Value, Action::EndParams},
    {State::ParamName, CharClass::Equals, State::ParamValue, Action::StartValue},
    {State::ParamName, CharClass::Quote, State::Error, Action::Drop},
    {State::ParamName, CharClass::Comma, State::ParamName, Action::Keep},
    {State::ParamName, CharClass::Other, State::ParamName, Action::Keep},
    {State::ParamValue, CharClass::Semicolon, State::ParamName, Action::StartParam},
    {State::ParamValue, CharClass::Colon, State::Value, Action::EndParams},
    {State::ParamValue, CharClass::Equals, State::ParamValue, Action::Keep},
    {State::ParamValue, CharClass::Quote, State::Quoted, Action::Drop},
    {State::ParamValue, CharClass::Comma, State::ParamValue, Action::NextParamValue},
    {State::ParamValue, CharClass::Other, State::ParamValue, Action::Keep},
    {State::Quoted, CharClass::Quote, State::ParamValue, Action::Drop},
    // Inside quotes every other character is part of the value.
    {State::Quoted, CharClass::Other, State::Quoted, Action::Keep},
    {State::Value, CharClass::Other, State::Value, Action::Keep},
}};

// The state decides what counts as special: in a value no character does, so the second colon in
// "NOTE:at 10:30" stays text, and inside quotes only the closing quote does.
CharClass ClassOf(char c, State state) {
  if (state == State::Value) return CharClass::Other;
  if (state == State::Quoted) return c == '"' ? CharClass::Quote : CharClass::Other;
  switch (c) {
    case ';': return CharClass::Semicolon;
    case ':': return CharClass::Colon;
    case '=': return CharClass::Equals;
    case '"': return CharClass::Quote;
    case ',': return CharClass::Comma;
    default: return CharClass::Other;
  }
}

const Transition* Step(State from, CharClass on) {
  for (const Transition& t : kGrammar)
    if (t.from == from && t.on == on) return &t;
  return nullptr;
}

// ---- Escapes and properties -------------------------------------------------

// The escapes of a text value: the character after the backslash and what it stands for.
struct Escape {
  char code;
  char stands;
};
// A backslash before any other character, or at the very end, is no escape; VcardComponents then
// keeps it as text.
constexpr std::array<Escape, 5> kEscapes{{{'n', '\n'}, {'N', '\n'}, {',', ','}, {';', ';'}, {'\\', '\\'}}};

// The properties imported, and the bookkeeping ones skipped without a word.
enum class Property { Begin, End, Name, FormattedName, Address, Phone, Note, Quiet };
struct PropertyInfo {
  std::string_view name;
  Property property;
};
constexpr std::array<PropertyInfo, 13> kProperties{{
    {"BEGIN", Property::Begin}, {"END", Property::End},     {"N", Property::Name},
    {"FN", Property::FormattedName}, {"ADR", Property::Address}, {"TEL", Property::Phone},
    {"NOTE", Property::Note},   {"VERSION", Property::Quiet}, {"PRODID", Property::Quiet},
    {"UID", Property::Quiet},   {"REV", Property::Quiet},     {"KIND", Property::Quiet},
    {"X-ABUID", Property::Quiet},
}};

// The match is exact, so `name` has to come in capitals and without its group, as ParseVcardLine
// leaves it.
std::optional<Property> PropertyOf(const std::string& name) {
  for (const PropertyInfo& p : kProperties)
    if (p.name == name) return p.property;
  return std::nullopt;
}

// N components: family; given; additional; prefixes; suffixes.
// ADR components: post office box; extended; street; locality; region; postal code; country.
enum AdrPart { kPoBox, kExtended, kStreet, kLocality, kRegion, kPostalCode, kCountry };

// ---- Physical and logical lines ---------------------------------------------

struct PhysicalLine {
  int number;
  std::string text;
};

// Blank lines are kept so that the numbers, counted from 1, match the file; a line break at the
// very end adds no further line.
std::vector<PhysicalLine> SplitLines(std::string_view bytes) {
  std::vector<PhysicalLine> lines;
  int number = 1;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    lines.push_back({number++, std::string(bytes.substr(at, end - at))});
    // Steps over the LF of a CR LF pair, which would otherwise count as an empty line and shift
    // the later line numbers.
    if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
    at = end + 1;
  }
  return lines;
}

// A parameter with this value, also as one item of a quoted list ("home,pref").
bool HasParam(const VcardLine& line, std::string_view name, std::string_view value) {
  for (const auto& [n, v] : line.params) {
    if (n != name) continue;
    // Only the parameter's own value is put in capitals here, so callers pass `name` and `value`
    // in capitals. Whole items are compared: PREF does not match "PREFERRED".
    const std::string items = Upper(v);
    // The `<=` lets the last item be looked at even when it is empty; `at` then becomes size + 1
    // and ends the loop.
    for (std::size_t at = 0; at <= items.size();) {
      std::size_t end = items.find(',', at);
      if (end == std::string::npos) end = items.size();
      if (std::string_view(items).substr(at, end - at) == value) return true;
      at = end + 1;
    }
  }
  return false;
}

// Runs on a line not yet parsed, because the joining of lines comes first. Looking only before the
// first colon keeps a note that merely mentions quoted-printable from counting.
bool IsQuotedPrintable(std::string_view logicalLine) {
  const std::size_t colon = logicalLine.find(':');
  return Upper(logicalLine.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

// True when the line ends in a backslash that escapes nothing else: some
// phones continue an address on the next line that way.
bool EndsInLoneBackslash(const std::string& text) {
  std::size_t count = 0;
  while (count < text.size() && text[text.size() - 1 - count] == '\\') ++count;
  // Backslashes pair up from the left: a line ending in two of them ends in an escaped backslash
  // (2 % 2 is 0), one ending in three has one left over (3 % 2 is 1).
  return count % 2 == 1;
}

// Six characters are enough for both words, as "BEGIN:" has six and "END:" four.
bool StartsCardLine(const std::string& text) {
  const std::string start = Upper(TrimBlanks(text).substr(0, 6));
  return start.rfind("BEGIN:", 0) == 0 || start.rfind("END:", 0) == 0;
}

// Unfolds: a line starting with a blank or tab continues the one before it;
// a quoted-printable value ending in '=' continues on the next line, and so
// does a value ending in a lone backslash (as a line break). Lines starting
// with '#' are comments.
std::vector<PhysicalLine> LogicalLines(const std::vector<PhysicalLine>& physical) {
  std::vector<PhysicalLine> logical;
  for (std::size_t i = 0; i < physical.size(); ++i) {
    const std::string& text = physical[i].text;
    const bool folded = !text.empty() && (text[0] == ' ' || text[0] == '\t');
    if (folded && !logical.empty()) {
      // Just the one folding character is removed; further blanks belong to the text.
      logical.back().text += text.substr(1);
      continue;
    }
    // Checked after folding, so a '#' behind a fold's blank is text and starts no comment.
    if (TrimBlanks(text).empty() || text[0] == '#') continue;
    // The joined line keeps the number of its first physical line, which is the one the reports
    // name.
    logical.push_back(physical[i]);
    // The '=' is a soft line break and is removed; the next line is taken whole, its leading
    // blanks included, because advancing `i` here bypasses the folding rule. A value "Caf="
    // followed by "=C3=A9" becomes "Caf=C3=A9".
    while (IsQuotedPrintable(logical.back().text) && !logical.back().text.empty() &&
           logical.back().text.back() == '=' && i + 1 < physical.size()) {
      logical.back().text.pop_back();
      logical.back().text += physical[++i].text;
    }
    // A value "1 Main St\" followed by "Apt 4" becomes "1 Main St\nApt 4" with the escape spelled
    // out, which VcardComponents later turns into a line break. The check for BEGIN and END keeps
    // a backslash on a card's last value from swallowing the line that closes the card.
    while (!IsQuotedPrintable(logical.back().text) && EndsInLoneBackslash(logical.back().text) &&
           i + 1 < physical.size() && !StartsCardLine(physical[i + 1].text)) {
      logical.back().text += "n" + physical[++i].text;  // the backslash and this make the escape \n
    }
  }
  return logical;
}

// ---- Values -----------------------------------------------------------------

// The value as UTF-8 text: quoted-printable decoded, a CHARSET converted.
// In a file decoded whole the value's own bytes are text already; only those
// its escapes stand for are still in its CHARSET.
std::string DecodedValue(const VcardLine& line, bool fileDecoded, std::vector<std::string>& notes) {
  std::string value = line.value;
  // A bare QUOTED-PRINTABLE without "ENCODING=" is stored by ParseVcardLine as a TYPE, so both
  // places are asked.
  const bool quotedPrintable = HasParam(line, "ENCODING", "QUOTED-PRINTABLE") || HasParam(line, "TYPE", "QUOTED-PRINTABLE");
  // Escapes are resolved before the charset conversion, because they stand for bytes in that
  // charset: =E9 is é only once it is read as ISO-8859-1.
  if (quotedPrintable) value = DecodeQuotedPrintable(value);
  if (fileDecoded && !quotedPrintable) return value;
  for (const auto& [name, charset] : line.params) {
    if (name != "CHARSET" || Upper(charset) == "UTF-8" || Upper(charset) == "UTF8") continue;
    std::string converted;
    if (!CharsetToUtf8(charset, value, converted))
      notes.push_back(line.name + " in an unknown or bad charset \"" + charset + "\"");
    value = converted;
  }
  return value;
}

// Trailing components may be left out of a value, so one past the end reads as empty instead of
// being an error.
std::string Component(const std::vector<std::string>& parts, std::size_t k) {
  return k < parts.size() ? TrimBlanks(parts[k]) : std::string();
}

// A value's blanks and line breaks at its end go; the blanks it starts with
// are its own, as an export writes them.
std::string EndTrimmed(std::string_view text) {
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

// Component k with the blanks it starts with.
std::string ValueComponent(const std::vector<std::string>& parts, std::size_t k) {
  return k < parts.size() ? EndTrimmed(parts[k]) : std::string();
}

// A value's blanks at either end go; line breaks inside it (an address on
// two lines) stay for the conversion, which joins and reports them.
std::string OuterTrimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// ---- Cards ------------------------------------------------------------------

// One card being read.
struct Card {
  ImportedPerson person;
  // From FN. ReadVcard makes the name of it at END when no N gave one.
  std::string formattedName;
  // Set only by an N that yields a non-empty name.
  bool haveName = false;
  // Set by the first ADR, even one whose parts are empty; later ones are only reported.
  bool haveAddress = false;
  // True while the phone field holds a number marked as preferred, which a later preferred one
  // does not push out.
  bool preferredPhone = false;
  // Counts the NOTE properties, empty ones too, and so picks Note1, Note2 or the extras for the
  // next.
  int notes = 0;
  std::string damage;  // non-empty: why the card is skipped
};

// Where --map sends the address parts that have no field.
struct PartTargets {
  std::optional<PersonField> country, poBox;
  bool ignoreCountry = false, ignorePoBox = false;  // --map country=ignore: neither kept nor told
};

PartTargets TargetsOf(const std::vector<ColumnMapping>& mappings) {
  PartTargets out;
  for (const ColumnMapping& m : mappings) {
    // Keeps letters and digits only, in small letters, so that "P.O. Box" and "PO-Box" both become
    // "pobox".
    std::string key;
    for (unsigned char c : m.column)
      if (std::isalnum(c)) key += static_cast<char>(std::tolower(c));
    // An ignore mapping holds wherever it stands in the list; of several mappings that give the
    // same part a field, the last counts.
    if (m.target == ColumnTarget::Ignore) {
      out.ignoreCountry = out.ignoreCountry || key == "country";
      out.ignorePoBox = out.ignorePoBox || key == "pobox";
    }
    PersonField field;
    if (!FieldOfTarget(m.target, field)) continue;
    if (key == "country") out.country = field;
    if (key == "pobox") out.poBox = field;
  }
  return out;
}

// Puts `value` into `field`, or behind what is there as a further value.
void Give(ImportedPerson& p, PersonField field, const std::string& value, const std::string& source) {
  // An empty value changes nothing, and one equal to the field's present value is dropped instead
  // of being joined to it a second time.
  if (value.empty()) return;
  if (p[field].empty()) p[field] = value;
  else if (p[field] != value) p.extras.push_back({field, value, source, true});
}

void TakeProperty(Card& card, Property property, const VcardLine& line, const PartTargets& targets, bool fileDecoded) {
  ImportedPerson& p = card.person;
  const std::string value = DecodedValue(line, fileDecoded, p.notes);
  switch (property) {
    case Property::Name: {
      const std::vector<std::string> parts = VcardComponents(value);
      std::string given;
      // Components 1 and 2 are the given and additional names: "Smith;John;Paul" gives family
      // "Smith" and given "John Paul".
      for (std::size_t k : {std::size_t{1}, std::size_t{2}}) {
        const std::string part = Component(parts, k);
        if (!part.empty()) given += (given.empty() ? "" : " ") + part;
      }
      const std::string name = StoredName(OuterTrimmed(Component(parts, 0)), OuterTrimmed(given));
      // An N without any name leaves haveName false, so that FN can still supply the name.
      if (!name.empty()) p[PersonField::Name] = name, card.haveName = true;
      if (const std::string prefix = OuterTrimmed(Component(parts, 3)); !prefix.empty())
        p.notes.push_back("name prefix not imported: " + QuotedForReport(prefix));
      if (const std::string suffix = OuterTrimmed(Component(parts, 4)); !suffix.empty())
        p.notes.push_back("name suffix not imported: " + QuotedForReport(suffix));
      break;
    }
    case Property::FormattedName: {
      const std::vector<std::string> parts = VcardComponents(value);
      card.formattedName = OuterTrimmed(Component(parts, 0));
      break;
    }
    case Property::Address: {
      const std::vector<std::string> parts = VcardComponents(value);
      if (card.haveAddress) {
        p.notes.push_back("another address not imported: " + QuotedForReport(OuterTrimmed(TrimBlanks(value))));
        break;
      }
      card.haveAddress = true;
      std::string street = ValueComponent(parts, kStreet);
      const std::string extended = OuterTrimmed(Component(parts, kExtended));
      // "Suite 5" as the extended part and "1 Main St" as the street become "1 Main St, Suite 5".
      if (!extended.empty()) street = street.empty() ? extended : street + ", " + extended;
      const std::string pobox = OuterTrimmed(Component(parts, kPoBox));
      // A PO box alone serves as the street, without a look at the mappings; they count only when
      // a street is there too.
      if (street.empty()) {
        street = pobox;
      } else if (!pobox.empty() && !targets.ignorePoBox) {
        if (targets.poBox) Give(p, *targets.poBox, pobox, "the PO box");
        else p.notes.push_back("PO box not imported: " + QuotedForReport(pobox) + " (--map pobox=note2 puts it into a note)");
      }
      p[PersonField::Street] = street;
      p[PersonField::City] = ValueComponent(parts, kLocality);
      p[PersonField::State] = ValueComponent(parts, kRegion);
      p[PersonField::Zip] = ValueComponent(parts, kPostalCode);
      if (const std::string country = OuterTrimmed(Component(parts, kCountry)); !country.empty() && !targets.ignoreCountry) {
        if (targets.country) Give(p, *targets.country, country, "the country");
        else p.notes.push_back("country not imported: " + QuotedForReport(country) + " (--map country=note2 puts it into a note)");
      }
      break;
    }
    case Property::Phone: {
      const bool uri = HasParam(line, "VALUE", "URI");
      std::string why;
      std::string number = PhoneOfTel(value, uri, why);
      if (number.empty()) {
        if (!why.empty()) p.notes.push_back(why);
        break;
      }
      // An extension that does not fit beside its number is told, never cut.
      if (const std::size_t x = number.find(" x");
          x != std::string::npos && number.size() > static_cast<std::size_t>(InfoOf(PersonField::Phone).width)) {
        // "+1 555 123 4567 x89" has 19 characters for a width of 18: the note gets "x89" and the
        // resize leaves the 15 of the number.
        p.notes.push_back("phone extension not imported: " + QuotedForReport(number.substr(x + 1)) +
                          " (of " + QuotedForReport(number.substr(0, x)) + ")");
        number.resize(x);
      }
      // TYPE=PREF is the older spelling, PREF=1 that of vCard 4.0, where 1 is the highest
      // preference.
      const bool preferred = HasParam(line, "TYPE", "PREF") || HasParam(line, "PREF", "1");
      std::string& phone = p[PersonField::Phone];
      if (phone.empty() || (preferred && !card.preferredPhone)) {
        // The number pushed out goes to the front of the extras, ahead of numbers read after it:
        // A, B and then a preferred C leave C in the field and A, B as extras.
        if (!phone.empty()) p.extras.insert(p.extras.begin(), {PersonField::Phone, phone, "TEL", true});
        phone = number;
        card.preferredPhone = preferred;
      } else {
        p.extras.push_back({PersonField::Phone, number, "TEL", true});
      }
      break;
    }
    case Property::Note: {
      // A note is one text: an unescaped ';' in it is an ordinary character.
      const std::vector<std::string> parts = VcardComponents(value);
      std::string text = parts[0];
      for (std::size_t k = 1; k < parts.size(); ++k) text += ";" + parts[k];
      const std::string note = EndTrimmed(text);
      if (card.notes == 0) p[PersonField::Note1] = note;
      else if (card.notes == 1) p[PersonField::Note2] = note;
      else if (!note.empty()) p.extras.push_back({PersonField::Note2, note, "NOTE", true});
      ++card.notes;
      break;
    }
    // Bookkeeping properties end up here; BEGIN and END are handled by ReadVcard before it calls
    // this.
    default: break;
  }
}

bool NothingImportable(const ImportedPerson& p) {
  // Looks at the fields alone: a card that brought only notes about things left out is still
  // nothing to import.
  return std::all_of(p.fields.begin(), p.fields.end(), [](const std::string& f) { return TrimBlanks(f).empty(); });
}

}  // namespace

// ---- The reader -------------------------------------------------------------

bool ParseVcardLine(std::string_view line, VcardLine& out) {
  // `out` is cleared first and its name set last, so after false it may hold parameters or part of
  // a value without a name and is not to be used.
  out = VcardLine{};
  State state = State::Name;
  std::string name;
  std::string paramName;
  std::string paramValue;
  // Closes the parameter being read and stores it. A bare word, as in "TEL;HOME:", becomes a TYPE;
  // one with '=' keeps its own name in capitals. It reads `state`, so it must run before the state
  // moves on.
  auto endParam = [&] {
    if (state == State::ParamName && !paramName.empty()) out.params.emplace_back("TYPE", paramName);
    if (state == State::ParamValue) out.params.emplace_back(Upper(TrimBlanks(paramName)), paramValue);
    paramName.clear();
    paramValue.clear();
  };
  // "TEL;HOME;type=a,b:5" gives the parameters TYPE=HOME, TYPE=a and TYPE=b and the value "5".
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    const Transition* t = Step(state, ClassOf(c, state));
    if (t == nullptr || t->to == State::Error) return false;
    switch (t->action) {
      case Action::Keep:
        if (state == State::Name) name += c;
        else if (state == State::ParamName) paramName += c;
        else if (state == State::ParamValue || state == State::Quoted) paramValue += c;
        else out.value += c;
        break;
      case Action::StartParam:
      case Action::EndParams:
        // Coming from the property name, there is no parameter to close yet.
        if (state != State::Name) endParam();
        break;
      case Action::NextParamValue:
        endParam();
        break;
      case Action::StartValue:
      case Action::Drop: break;
    }
    // A comma between parameter values starts another value of the same name.
    if (t->action == Action::NextParamValue) {
      // endParam has just cleared the name, so it is taken back from the parameter it stored.
      paramName = out.params.back().first;
      state = State::ParamValue;
      continue;
    }
    state = t->to;
  }
  // A line without a colon outside quotes ends before it reaches a value and is refused.
  if (state != State::Value) return false;
  name = Upper(TrimBlanks(name));
  // Drops a group prefix: "ITEM1.TEL" becomes "TEL".
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
  if (name.empty()) return false;
  out.name = name;
  return true;
}

std::vector<std::string> VcardComponents(std::string_view value) {
  // Starts with one part, so even an empty value gives one component; TakeProperty relies on that
  // when it reads parts[0].
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // Splitting and unescaping share one pass, so an escaped semicolon does not split: a\;b;c
    // gives "a;b" and "c".
    if (c == ';') {
      parts.emplace_back();
      continue;
    }
    if (c == '\\' && i + 1 < value.size()) {
      const auto escape = std::find_if(kEscapes.begin(), kEscapes.end(),
                                       [&](const Escape& e) { return e.code == value[i + 1]; });
      if (escape != kEscapes.end()) {
        parts.back() += escape->stands;
        ++i;
        continue;
      }
    }
    parts.back() += c;
  }
  return parts;
}

std::string DecodeQuotedPrintable(std::string_view value) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // =C3=A9 gives the two bytes of é. An '=' without two hex digits behind it is kept as text,
    // unless it is the last character.
    if (value[i] == '=' && i + 2 < value.size() && hex(value[i + 1]) >= 0 && hex(value[i + 2]) >= 0) {
      out += static_cast<char>(hex(value[i + 1]) * 16 + hex(value[i + 2]));
      i += 2;
    } else if (value[i] == '=' && i + 1 == value.size()) {
      break;  // soft line break at the very end
    } else {
      out += value[i];
    }
  }
  return out;
}

bool LooksLikeVcard(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  for (;;) {
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return false;
    bytes.remove_prefix(first);
    if (bytes[0] != '#') break;
    const std::size_t end = bytes.find_first_of("\r\n");  // a comment line, as some phones write
    if (end == std::string_view::npos) return false;
    // Leaves the line break in place; the next round skips it with the blanks.
    bytes.remove_prefix(end);
  }
  return Upper(bytes.substr(0, 11)) == "BEGIN:VCARD";
}

// An extension is returned behind the number as " x12", and TakeProperty looks for that " x". An
// empty result with `why` set means a URI of another kind; with `why` empty there was no number to
// read.
std::string PhoneOfTel(std::string_view value, bool isUri, std::string& why) {
  why.clear();
  std::string text = OuterTrimmed(std::string(value));
  const std::size_t colon = text.find(':');
  const bool telUri = Upper(std::string_view(text).substr(0, 4)) == "TEL:";
  // A "tel:" at the start is taken as a URI even without VALUE=URI; other values not marked as a
  // URI are plain text, of which the first component counts.
  if (!isUri && !telUri) return ValueComponent(VcardComponents(value), 0);
  if (!telUri && colon == std::string::npos) return text;  // a number given as a URI without its scheme
  if (!telUri) {
    why = "phone not imported, it is not a telephone number: " + QuotedForReport(text);
    return {};
  }
  // tel:NUMBER;PARAM=VALUE...: the number, percent escapes resolved, and
  // the extension.
  std::string number, extension;
  const std::string_view rest = std::string_view(text).substr(4);
  std::size_t at = 0;
  bool first = true;
  // "tel:+1-555-0100;ext=12" gives "+1-555-0100" and "12", returned as "+1-555-0100 x12";
  // parameters other than ext are passed over.
  while (at <= rest.size()) {
    std::size_t end = rest.find(';', at);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view part = rest.substr(at, end - at);
    if (first) number = std::string(part);
    else if (Upper(part.substr(0, 4)) == "EXT=") extension = std::string(part.substr(4));
    first = false;
    at = end + 1;
  }
  auto unescape = [](const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      // Both digits are checked before std::stoi sees them, as it throws on text without a number;
      // a '%' without two hex digits stays as it is.
      if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
        out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += s[i];
      }
    }
    return out;
  };
  number = unescape(number);
  extension = unescape(extension);
  return extension.empty() ? number : number + " x" + extension;
}

std::string ReadVcard(std::string_view bytes, const ReadOptions& options, ImportSink& sink) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const PartTargets targets = TargetsOf(options.mappings);
  std::optional<Card> card;
  // A set, so a property name without a place here is reported once, however many cards use it,
  // and in order of name.
  std::set<std::string> skipped;
  int strayFrom = 0;  // first line of text outside the cards not yet reported
  auto reportStray = [&](int upTo) {
    if (strayFrom == 0) return;
    sink.note("line " + std::to_string(strayFrom) + (upTo > strayFrom ? "-" + std::to_string(upTo) : "") +
              ": text outside BEGIN:VCARD ... END:VCARD skipped");
    strayFrom = 0;
  };
  auto damaged = [&](int lineNumber, const std::string& why) {
    // The first reason stands; later ones are dropped. Needs an open card.
    if (card->damage.empty()) card->damage = "line " + std::to_string(lineNumber) + ": " + why;
  };
  auto skipCard = [&] {
    // Call only with an open card whose damage is set, as the note ends with that reason.
    sink.note("line " + std::to_string(card->person.line) + ": card skipped, " + card->damage);
    card.reset();
  };
  int lastLine = 0;
  for (const PhysicalLine& line : LogicalLines(SplitLines(bytes))) {
    lastLine = line.number;
    VcardLine parsed;
    const bool parsedOk = ParseVcardLine(line.text, parsed);
    // People handed over before a strict error stay with the sink, so a caller has to look at the
    // returned text before it uses them.
    if (!parsedOk && options.strict) return "line " + std::to_string(line.number) + ": not a vCard line";
    const std::optional<Property> property = parsedOk ? PropertyOf(parsed.name) : std::nullopt;
    if (parsedOk && property == Property::Begin) {
      if (card) {
        if (options.strict) return "line " + std::to_string(line.number) + ": BEGIN inside a card";
        // The open card is given up and this line starts the next one, so a missing END costs one
        // card and not two.
        damaged(line.number, "another card begins inside it");
        skipCard();
      }
      reportStray(line.number - 1);
      card.emplace();
      card->person.line = line.number;
      continue;
    }
    // An END without an open card lands here too and counts as text outside the cards.
    if (!card) {
      if (options.strict) return "line " + std::to_string(line.number) + ": outside BEGIN:VCARD ... END:VCARD";
      if (strayFrom == 0) strayFrom = line.number;
      continue;
    }
    if (!parsedOk) {
      // The card stays open with its damage noted, so its remaining lines are still consumed up to
      // END and not reported as stray text.
      damaged(line.number, "not a vCard line: " + QuotedForReport(line.text));
      continue;
    }
    if (property == Property::End) {
      if (!card->damage.empty()) {
        skipCard();
        continue;
      }
      if (!card->haveName) {
        // The name is turned here and not when FN is read, since an N further down the card takes
        // precedence.
        card->person[PersonField::Name] = FamilyNameFirst(card->formattedName);
        if (std::string note = TurnedNameNote(card->formattedName); !note.empty())
          card->person.notes.push_back(std::move(note));
      }
      if (NothingImportable(card->person)) {
        sink.note("line " + std::to_string(card->person.line) +
                  ": card without a name, address, phone or note, skipped");
        card.reset();
        continue;
      }
      const bool goOn = sink.person(std::move(card->person));
      card.reset();
      // A sink that asks to stop is no error, so the text is empty; the closing notes about
      // properties not imported are then not sent.
      if (!goOn) return {};
      continue;
    }
    if (!property) {
      if (parsed.name.rfind("X-", 0) == 0) {
        std::vector<std::string> unused;
        // These are told on the person together with their value; `unused` takes up the charset
        // notes so that they do not reach the person.
        card->person.notes.push_back(parsed.name + " not imported: " + QuotedForReport(DecodedValue(parsed, options.decoded, unused)));
      } else {
        skipped.insert(parsed.name);
      }
      continue;
    }
    TakeProperty(*card, *property, parsed, targets, options.decoded);
  }
  reportStray(lastLine);
  // The text ended inside a card. Damage found earlier remains the reason given.
  if (card) {
    if (options.strict) return "line " + std::to_string(card->person.line) + ": card without END:VCARD";
    if (card->damage.empty()) card->damage = "it has no END:VCARD";
    skipCard();
  }
  for (const std::string& name : skipped) sink.note("vCard property " + name + " not imported");
  return {};
}

ImportReading ReadVcard(std::string_view bytes, const ReadOptions& options) {
  ImportReading reading;
  // The reading is its own sink, so people read before an error are still in it; look at `error`
  // first.
  reading.error = ReadVcard(bytes, options, reading);
  return reading;
}
