/*
 * Reads vCard text into people. Bytes are split into physical lines, LogicalLines joins the folded
 * ones, and ParseVcardLine takes each apart with a state table into name, parameters and raw
 * value. ReadVcard then acts on the property: BEGIN opens a Card, TakeProperty decodes values into
 * it, and END settles the name and moves the person to the result. Lines must therefore arrive in
 * file order, and a malformed or misplaced one ends the reading with an error. People finished
 * before that stay in the result, so error has to be looked at first.
 */
#include "app/import_vcard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <set>

#include "app/person_names.h"
#include "app/text_convert.h"

namespace {

// The cast matters: toupper is undefined for the negative values a plain char can take in UTF-8
// text.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The content-line grammar as a state table. Each character falls into a
// class; the table gives the next state and what to do with the character.
enum class State { Name, ParamName, ParamValue, Quoted, Value, Error };
enum class CharClass { Semicolon, Colon, Equals, Quote, Comma, Other };
enum class Action { Keep, StartParam, StartValue, EndParams, NextParamValue, Drop };

struct Transition {
  State from;
  CharClass on;
  State to;
  Action action;
};
// For TEL;TYPE=home,pref:555 the table keeps "TEL", opens a parameter at ';', switches to its
// value at '=', stores "home" at ',' and "pref" at ':', and keeps "555" as the value. Quoted and
// Value need few rows because ClassOf reports fewer classes there; a new state or class needs a
// row for each pair that can occur, or the line is refused.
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

// The class depends on the state: after the first unquoted colon everything is value text, so the
// colon in a time or a web address does not split it.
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

// Null when the table has no row for the pair, which ParseVcardLine treats like State::Error.
const Transition* Step(State from, CharClass on) {
  for (const Transition& t : kGrammar)
    if (t.from == from && t.on == on) return &t;
  return nullptr;
}

// The escapes of a text value: the character after the backslash and what it stands for.
struct Escape {
  char code;
  char stands;
};
// A backslash before any other character is no escape; VcardComponents then keeps both.
constexpr std::array<Escape, 5> kEscapes{{{'n', '\n'}, {'N', '\n'}, {',', ','}, {';', ';'}, {'\\', '\\'}}};

// The properties imported, and the bookkeeping ones skipped without a word.
enum class Property { Begin, End, Name, FormattedName, Address, Phone, Note, Quiet };
struct PropertyInfo {
  std::string_view name;
  Property property;
};
// Spelled in upper case because ParseVcardLine delivers names that way and PropertyOf compares
// exactly.
constexpr std::array<PropertyInfo, 13> kProperties{{
    {"BEGIN", Property::Begin}, {"END", Property::End},     {"N", Property::Name},
    {"FN", Property::FormattedName}, {"ADR", Property::Address}, {"TEL", Property::Phone},
    {"NOTE", Property::Note},   {"VERSION", Property::Quiet}, {"PRODID", Property::Quiet},
    {"UID", Property::Quiet},   {"REV", Property::Quiet},     {"KIND", Property::Quiet},
    {"X-ABUID", Property::Quiet},
}};

std::optional<Property> PropertyOf(const std::string& name) {
  for (const PropertyInfo& p : kProperties)
    if (p.name == name) return p.property;
  return std::nullopt;
}

// N components: family; given; additional; prefixes; suffixes.
// ADR components: post office box; extended; street; locality; region; postal code; country.
enum AdrPart { kPoBox, kExtended, kStreet, kLocality, kRegion, kPostalCode, kCountry };

struct PhysicalLine {
  int number;
  std::string text;
};

std::vector<PhysicalLine> SplitLines(std::string_view bytes) {
  std::vector<PhysicalLine> lines;
  int number = 1;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    lines.push_back({number++, std::string(bytes.substr(at, end - at))});
    if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
    at = end + 1;
  }
  return lines;
}

// A parameter with this value, also as one item of a quoted list ("home,pref").
bool HasParam(const VcardLine& line, std::string_view name, std::string_view value) {
  for (const auto& [n, v] : line.params) {
    if (n != name) continue;
    const std::string items = Upper(v);
    for (std::size_t at = 0; at <= items.size();) {
      std::size_t end = items.find(',', at);
      if (end == std::string::npos) end = items.size();
      if (std::string_view(items).substr(at, end - at) == value) return true;
      at = end + 1;
    }
  }
  return false;
}

// Works on raw text, since joining lines comes before parsing. Looking just before the colon keeps
// a value that mentions the words from counting.
bool IsQuotedPrintable(std::string_view logicalLine) {
  const std::size_t colon = logicalLine.find(':');
  return Upper(logicalLine.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

// Unfolds: a line starting with a blank or tab continues the one before it;
// a quoted-printable value ending in '=' continues on the next line.
std::vector<PhysicalLine> LogicalLines(const std::vector<PhysicalLine>& physical) {
  std::vector<PhysicalLine> logical;
  for (std::size_t i = 0; i < physical.size(); ++i) {
    const std::string& text = physical[i].text;
    const bool folded = !text.empty() && (text[0] == ' ' || text[0] == '\t');
    if (folded && !logical.empty()) {
      // Exactly one leading character is the fold mark; further blanks are text, so "NOTE:ab"
      // followed by a line of two blanks and "cd" gives "NOTE:ab cd".
      logical.back().text += text.substr(1);
      continue;
    }
    if (TrimBlanks(text).empty()) continue;
    // The joined line keeps the number of its first physical line, which error messages and the
    // person's line use.
    logical.push_back(physical[i]);
    // The '=' is a soft line break, so it goes and the next line is added whole, leading blanks
    // included. Advancing i here keeps the outer loop from reading that line again.
    while (IsQuotedPrintable(logical.back().text) && !logical.back().text.empty() &&
           logical.back().text.back() == '=' && i + 1 < physical.size()) {
      logical.back().text.pop_back();
      logical.back().text += physical[++i].text;
    }
  }
  return logical;
}

// The value as UTF-8 text: quoted-printable decoded, a CHARSET converted.
std::string DecodedValue(const VcardLine& line, std::vector<std::string>& notes) {
  std::string value = line.value;
  // TYPE is asked as well because ParseVcardLine files a bare parameter, as in
  // NOTE;QUOTED-PRINTABLE:, under TYPE. Decoding precedes the charset step, which needs the real
  // bytes: in ISO-8859-1, "M=FCller" first becomes the byte FC, then a UTF-8 letter.
  if (HasParam(line, "ENCODING", "QUOTED-PRINTABLE") || HasParam(line, "TYPE", "QUOTED-PRINTABLE"))
    value = DecodeQuotedPrintable(value);
  for (const auto& [name, charset] : line.params) {
    if (name != "CHARSET" || Upper(charset) == "UTF-8" || Upper(charset) == "UTF8") continue;
    std::string converted;
    if (!CharsetToUtf8(charset, value, converted))
      notes.push_back(line.name + " in an unknown or bad charset \"" + charset + "\"");
    value = converted;
  }
  return value;
}

// Trailing components may be left out of a value; a missing one reads as empty.
std::string Component(const std::vector<std::string>& parts, std::size_t k) {
  return k < parts.size() ? TrimBlanks(parts[k]) : std::string();
}

// A value's blanks at either end go; line breaks inside it (an address on
// two lines) stay for the conversion, which joins and reports them.
std::string OuterTrimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// One card being read.
struct Card {
  ImportedPerson person;
  std::string formattedName;
  bool haveName = false;
  bool haveAddress = false;
  bool preferredPhone = false;
  int notes = 0;
};

void TakeProperty(Card& card, Property property, const VcardLine& line) {
  ImportedPerson& p = card.person;
  const std::string value = DecodedValue(line, p.notes);
  switch (property) {
    case Property::Name: {
      const std::vector<std::string> parts = VcardComponents(value);
      std::string given;
      // Given and additional names are joined: "Smith;John;Paul;Dr.;" passes "Smith" and "John
      // Paul" to StoredName. Prefixes and suffixes are not read.
      for (std::size_t k : {std::size_t{1}, std::size_t{2}}) {
        const std::string part = Component(parts, k);
        if (!part.empty()) given += (given.empty() ? "" : " ") + part;
      }
      const std::string name = StoredName(OuterTrimmed(Component(parts, 0)), OuterTrimmed(given));
      // An N without usable text leaves haveName false, so that END falls back on the formatted
      // name.
      if (!name.empty()) p[PersonField::Name] = name, card.haveName = true;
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
        p.notes.push_back("another address not imported: \"" + OuterTrimmed(TrimBlanks(value)) + "\"");
        break;
      }
      card.haveAddress = true;
      std::string street = OuterTrimmed(Component(parts, kStreet));
      const std::string extended = OuterTrimmed(Component(parts, kExtended));
      // ";Apt 4;12 Main St;Springfield;IL;62701;" gives the street "12 Main St, Apt 4". The post
      // office box is used just when street and extended part are both empty.
      if (!extended.empty()) street = street.empty() ? extended : street + ", " + extended;
      if (street.empty()) street = OuterTrimmed(Component(parts, kPoBox));
      p[PersonField::Street] = street;
      p[PersonField::City] = OuterTrimmed(Component(parts, kLocality));
      p[PersonField::State] = OuterTrimmed(Component(parts, kRegion));
      p[PersonField::Zip] = OuterTrimmed(Component(parts, kPostalCode));
      break;
    }
    case Property::Phone: {
      const std::string number = OuterTrimmed(Component(VcardComponents(value), 0));
      const bool preferred = HasParam(line, "TYPE", "PREF") || HasParam(line, "PREF", "1");
      std::string& phone = p[PersonField::Phone];
      // The first number stands until one marked preferred comes, and the first preferred one then
      // stays. Of 555-1, 555-2 preferred and 555-3 preferred, the field keeps 555-2 and the other
      // two are noted.
      if (phone.empty() || (preferred && !card.preferredPhone)) {
        if (!phone.empty()) p.notes.push_back("another phone not imported: \"" + phone + "\"");
        phone = number;
        card.preferredPhone = preferred;
      } else {
        p.notes.push_back("another phone not imported: \"" + number + "\"");
      }
      break;
    }
    case Property::Note: {
      // A note is one text: an unescaped ';' in it is an ordinary character.
      const std::vector<std::string> parts = VcardComponents(value);
      // parts[0] exists even for an empty value, because VcardComponents returns at least one
      // part.
      std::string text = parts[0];
      for (std::size_t k = 1; k < parts.size(); ++k) text += ";" + parts[k];
      const std::string note = OuterTrimmed(text);
      if (card.notes == 0) p[PersonField::Note1] = note;
      else if (card.notes == 1) p[PersonField::Note2] = note;
      else p.notes.push_back("another note not imported: \"" + note + "\"");
      ++card.notes;
      break;
    }
    default: break;
  }
}

}  // namespace

bool ParseVcardLine(std::string_view line, VcardLine& out) {
  out = VcardLine{};
  State state = State::Name;
  std::string name;
  std::string paramName;
  std::string paramValue;
  // Stores the parameter just finished, judged by the state before the transition, so it has to
  // run before state is updated. A bare word such as the HOME in TEL;HOME: is stored as a TYPE.
  auto endParam = [&] {
    if (state == State::ParamName && !paramName.empty()) out.params.emplace_back("TYPE", paramName);
    if (state == State::ParamValue) out.params.emplace_back(Upper(TrimBlanks(paramName)), paramValue);
    paramName.clear();
    paramValue.clear();
  };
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
      // endParam has cleared the name, so it is taken back from the parameter just stored. That
      // entry surely exists, as this action occurs in ParamValue alone.
      paramName = out.params.back().first;
      state = State::ParamValue;
      continue;
    }
    state = t->to;
  }
  // A line without a colon, or one that ends inside quotes, never reaches Value and is refused. An
  // empty value after the colon is accepted.
  if (state != State::Value) return false;
  name = Upper(TrimBlanks(name));
  // Drops a group prefix: "item1.TEL" is handled as TEL.
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
  if (name.empty()) return false;
  out.name = name;
  return true;
}

// Splits and unescapes in one pass, since after unescaping first an escaped ';' would look like a
// separator. Commas do not split: "Smith\, Jr.;John" gives "Smith, Jr." and "John".
std::vector<std::string> VcardComponents(std::string_view value) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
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
    // "=41" gives 4 * 16 + 1 = 65, the letter A. A '=' without two hex digits after it is kept as
    // it stands, except at the very end.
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
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  // 11 is the length of "BEGIN:VCARD"; substr shortens the piece when fewer bytes are left, and
  // the comparison then fails.
  return Upper(bytes.substr(first, 11)) == "BEGIN:VCARD";
}

ImportReading ReadVcard(std::string_view bytes) {
  ImportReading reading;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::optional<Card> card;
  // A set, so a property skipped in many cards is reported once, in alphabetical order.
  std::set<std::string> skipped;
  for (const PhysicalLine& line : LogicalLines(SplitLines(bytes))) {
    VcardLine parsed;
    if (!ParseVcardLine(line.text, parsed)) {
      reading.error = "line " + std::to_string(line.number) + ": not a vCard line";
      return reading;
    }
    const std::optional<Property> property = PropertyOf(parsed.name);
    // BEGIN is handled before the test for an open card, being the one property allowed outside
    // one. An unknown property there is an error, not a skipped one.
    if (property == Property::Begin) {
      if (card) {
        reading.error = "line " + std::to_string(line.number) + ": BEGIN inside a card";
        return reading;
      }
      card.emplace();
      card->person.line = line.number;
      continue;
    }
    if (!card) {
      reading.error = "line " + std::to_string(line.number) + ": outside BEGIN:VCARD ... END:VCARD";
      return reading;
    }
    if (property == Property::End) {
      if (!card->haveName) {
        card->person[PersonField::Name] = FamilyNameFirst(card->formattedName);
        if (std::string note = TurnedNameNote(card->formattedName); !note.empty())
          card->person.notes.push_back(std::move(note));
      }
      reading.people.push_back(std::move(card->person));
      card.reset();
      continue;
    }
    if (!property) {
      // Extension properties starting with "X-" are passed over without a note.
      if (parsed.name.rfind("X-", 0) != 0) skipped.insert(parsed.name);
      continue;
    }
    TakeProperty(*card, *property, parsed);
  }
  // The input ended inside a card. The message names the line of its BEGIN, and the unfinished
  // person is not added.
  if (card) {
    reading.error = "line " + std::to_string(card->person.line) + ": card without END:VCARD";
    return reading;
  }
  for (const std::string& name : skipped) reading.notes.push_back("vCard property " + name + " not imported");
  return reading;
}
