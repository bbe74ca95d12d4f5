#pragma once
// The print preview: the chosen letter merged for each tagged recipient, one
// at a time, full screen and read-only, exactly as the print run sends it.
#include <string>
#include <string_view>
#include <vector>

#include "app/stores/app_state.h"
#include "platform/array.h"
#include "services/screen_context.h"

// Shows letter `letterNumber` merged for the recipients whose record numbers
// are the nonzero elements of `tagged` (list order), the first of them
// first. Keys: Up, Down, PgUp, PgDn, Home, End, Left, Right scroll;
// Ctrl+PgDn or n the next recipient, Ctrl+PgUp or p the previous one; ESC (or
// the right click) returns. Row 25 lists what the check before printing found
// for the recipient shown. The whole screen is put back afterwards; nothing
// is written and `app` is not changed.
void PreviewLetter(const AppState& app, const ScreenContext& ctx, const Array<int16_t>& tagged, int letterNumber);

// One row of the preview's text area: a printed line, or the mark of the
// boundary before page `page` (2, 3, ...).
struct PreviewRow {
  std::string text;
  int page = 0;  // nonzero on a page mark
};

// The printed bytes as rows: each CR LF ends a line; a page mark comes before
// every page after the first.
std::vector<PreviewRow> PreviewRows(std::string_view printed);

// "Preview: Smith John ─ 3 of 12" (the dash is the screen's horizontal line).
std::string PreviewTitle(const std::string& name, int index, int count);

// The lines of the letter file a letter.idx record names, as the preview and
// the print run read them; false after an error is reported (a name that is
// not plain, a file that cannot be read).
bool ReadLetterLines(const LetterIndexRecord& letter, ScreenContext& ctx, std::vector<std::string>& lines);
