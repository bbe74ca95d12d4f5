// Fuzzes the merge: any letter file and any recipient and sender records.
// The substitution and the conditions give what the test model written
// from their rules gives; the re-wrap only moves blanks:
// the non-blank characters come out in the same order, every line fits the
// margin unless no blank lies within it, and the printed bytes are whole
// 66-line pages, the same bytes a print run's one-pass merge of the letter
// makes.
//
// Input: 196 bytes of recipient record, 196 of sender record, then the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/merge/merge.h"
#include "platform/pc.h"
#include "platform/terminal/scripted_backend.h"
#include "tests/support/merge_model.h"

namespace {

std::string NonBlanks(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    for (char c : line)
      if (c != ' ') text.push_back(c);
  return text;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

PersonRecord RecordFrom(const uint8_t* data, size_t size, size_t offset) {
  PersonRecord record;
  std::string bytes(sizeof record, ' ');
  for (size_t i = 0; i < sizeof record && offset + i < size; ++i) bytes[i] = static_cast<char>(data[offset + i]);
  std::memcpy(&record, bytes.data(), sizeof record);
  return record;
}

// The record's fields as the model takes them: the stored bytes.
testing_support::merge_model::Fields FieldsOf(const PersonRecord& r) {
  auto text = [](const auto& field) { return std::string(field.data(), field.size()); };
  return {text(r.name), text(r.street), text(r.city), text(r.state),
          text(r.zip),  text(r.phone),  text(r.note1), text(r.note2)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::PcInstallation installation(std::make_unique<platform::ScriptedBackend>());
  const PersonRecord recipient = RecordFrom(data, size, 0);
  const PersonRecord sender = RecordFrom(data, size, sizeof(PersonRecord));
  const size_t start = std::min(size, 2 * sizeof(PersonRecord));
  const std::string_view file(reinterpret_cast<const char*>(data) + start, size - start);
  std::vector<std::string> lines = LetterFileLines(file);
  // Lines end at CR LF only: joined again, they give the text before the end mark.
  std::string joined;
  for (const std::string& line : lines) joined += line + "\r\n";
  const std::string_view text = file.substr(0, file.find('\x1A'));
  Check(joined == text || joined == std::string(text) + "\r\n");

  std::string inOnePass;
  LetterMerge(lines).appendPages(recipient, sender, "12-20-2026", inOnePass);

  const std::vector<std::string> letter = lines;
  SubstitutePlaceholders(lines, recipient, sender, "12-20-2026");
  Check(lines == testing_support::merge_model::ModelSubstitute(letter, FieldsOf(recipient), FieldsOf(sender),
                                                                "12-20-2026"));
  const std::string before = NonBlanks(lines);
  RewrapLines(lines);
  Check(NonBlanks(lines) == before);
  for (const std::string& line : lines)
    Check(line.size() <= static_cast<size_t>(kPrintWidth) ||
          line.find(' ') == std::string::npos || line.find(' ') >= static_cast<size_t>(kPrintWidth));

  // The lines in order, each with CR LF, then empty lines to a whole page
  // (values may hold CR LF themselves, so the bytes are walked, not counted).
  const std::string printed = PrintedPages(lines);
  size_t at = 0, lineEnds = 0;
  for (const std::string& line : lines) {
    Check(printed.compare(at, line.size(), line) == 0 && printed.compare(at + line.size(), 2, "\r\n") == 0);
    at += line.size() + 2;
    if (++lineEnds % kPageLines == kPageLines - 1) {
      Check(printed.compare(at, 2, "\r\n") == 0);
      at += 2, ++lineEnds;
    }
  }
  for (; at < printed.size(); at += 2, ++lineEnds) Check(printed.compare(at, 2, "\r\n") == 0);
  Check(at == printed.size() && lineEnds % kPageLines == 0 && lineEnds > 0);
  Check(inOnePass == printed);
  return 0;
}
