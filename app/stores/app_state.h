#pragma once
// The application's program-wide state and the fixed-width records of its
// data files. Records are raw CP437 bytes, blank-padded, no terminators; a
// record read from or written to a file is exactly sizeof(record) bytes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// 196 bytes: every record of recip.dat and the one record of user.dat.
struct PersonRecord {
  std::array<char, 30> name{};
  std::array<char, 30> street{};
  std::array<char, 20> city{};
  std::array<char, 2> state{};
  std::array<char, 10> zip{};
  std::array<char, 18> phone{};
  std::array<char, 43> note1{};
  std::array<char, 43> note2{};
};
static_assert(sizeof(PersonRecord) == 196);

// 30 bytes: record n of recip.idx is the name of record n of recip.dat.
struct RecipientIndexRecord {
  std::array<char, 30> name{};
};
static_assert(sizeof(RecipientIndexRecord) == 30);

// 62 bytes: one record of letter.idx.
struct LetterIndexRecord {
  std::array<char, 50> description{};
  std::array<char, 12> fileName{};
};
static_assert(sizeof(LetterIndexRecord) == 62);

inline constexpr int kPersonRecordSize = 196;
inline constexpr int kRecipientIndexRecordSize = 30;
inline constexpr int kLetterIndexRecordSize = 62;

// One for the whole run; every field starts as zero bytes.
struct AppState {
  int16_t recipientCount = 0;
  int16_t letterCount = 0;
  int16_t recipientEditing = 0;
  int16_t letterEditing = 0;
  PersonRecord recipient{};
  RecipientIndexRecord recipientIndex{};
  LetterIndexRecord letter{};
  PersonRecord sender{};
};

// A field's full width as text (trailing blanks and zero bytes included).
template <std::size_t N>
std::string FieldText(const std::array<char, N>& field) {
  return std::string(field.data(), N);
}

// Stores text in a field: cut to the width, padded on the right with blanks.
template <std::size_t N>
void SetField(std::array<char, N>& field, std::string_view text) {
  field.fill(' ');
  for (std::size_t i = 0; i < N && i < text.size(); ++i) field[i] = text[i];
}
