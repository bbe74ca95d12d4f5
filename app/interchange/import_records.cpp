/*
 * Keeps the name and width of each person field in one table and gives the import readers the
 * small text helpers they share: trimming, turning a natural name into family-name-first order
 * with the report line for it, and translating a column target into a record field.
 */
#include "app/interchange/import_records.h"

#include "app/interchange/person_names.h"

namespace {

// InfoOf indexes this table with the enum value, so the rows must stay in the order of
// PersonField.
constexpr std::array<FieldInfo, kPersonFieldCount> kFields{{
    {"name", 30},
    {"street", 30},
    {"city", 20},
    {"state", 2},
    {"zip", 10},
    {"phone", 18},
    {"note1", 43},
    {"note2", 43},
}};

// The text with each run of blanks and line breaks as one blank, for a note.
std::string BlanksAsOne(std::string_view text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || (c >= '\t' && c <= '\r');
    if (!blank) out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  // Leading blanks are not taken in, and a run leaves at most one blank at the end, so one
  // pop_back is enough.
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

const FieldInfo& InfoOf(PersonField field) { return kFields[static_cast<std::size_t>(field)]; }

std::string TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

std::string FamilyNameFirst(std::string_view naturalName) {
  const TurnedName turned = TurnFullName(TrimBlanks(naturalName));
  return StoredName(turned.family, turned.given);
}

std::string TurnedNameNote(std::string_view naturalName) {
  const TurnedName turned = TurnFullName(TrimBlanks(naturalName));
  if (turned.given.empty()) return {};
  return "name \"" + BlanksAsOne(naturalName) + "\" turned around: family name \"" + turned.family +
         "\", given names \"" + turned.given + "\"";
}

// Targets without a field of their own (FullName, Street2, Country, Ignore and the like) give
// false and leave `field` as it was, so read it only after true.
bool FieldOfTarget(ColumnTarget target, PersonField& field) {
  switch (target) {
    case ColumnTarget::Name: field = PersonField::Name; return true;
    case ColumnTarget::Street: field = PersonField::Street; return true;
    case ColumnTarget::City: field = PersonField::City; return true;
    case ColumnTarget::State: field = PersonField::State; return true;
    case ColumnTarget::Zip: field = PersonField::Zip; return true;
    case ColumnTarget::Phone: field = PersonField::Phone; return true;
    case ColumnTarget::Note1: field = PersonField::Note1; return true;
    case ColumnTarget::Note2: field = PersonField::Note2; return true;
    default: return false;
  }
}
