#pragma once
// Names as the name field holds them: the family name first, the given
// names after its first plain blank, where <LASTNAME> and <FIRSTNAME> split.
// A family name of several words ("García Márquez", "van der Berg") keeps
// its words together with the hard blank, code 255, which shows and prints
// as a blank (U+00A0 in UTF-8) but is no place to split.
#include <string>
#include <string_view>
#include <utility>

inline constexpr char kHardBlank = '\xFF';
inline constexpr std::string_view kHardBlankUtf8 = "\xC2\xA0";

// "García Márquez" and "José María" as one stored name (UTF-8): the blanks
// inside the family part become hard blanks.
std::string StoredName(std::string_view family, std::string_view given);
// The same appended to `out`.
void AppendStoredName(std::string& out, std::string_view family, std::string_view given);

struct TurnedName {
  std::string family;  // words as written, with plain blanks between them
  std::string given;
};
// A full name in natural order turned around: the last word is the family
// name, with the particles before it ("van der Berg") and the suffixes after
// it ("O'Brien Jr."), so that <FIRSTNAME> is the given names alone.
// "Family, Given" is taken as written; one word is a family name alone.
TurnedName TurnFullName(std::string_view fullName);

// Lowercase words that belong to the family name that follows them.
bool IsNameParticle(std::string_view word);
// Words after a name that belong to it but are no given name: Jr., III, PhD.
bool IsNameSuffix(std::string_view word);

// A stored name (CP437) split at its first plain blank, hard blanks turned
// back into plain ones: family part, given part.
std::pair<std::string, std::string> SplitStoredName(std::string_view name);
