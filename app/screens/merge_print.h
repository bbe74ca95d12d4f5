#pragma once
// The print flow: tag recipients, pick a letter, print one merged copy each,
// with the run's messages and its way out (the merge itself is
// app/merge/merge.h).
#include <cstdint>
#include <string>
#include <vector>

#include "app/stores/app_state.h"
#include "platform/array.h"
#include "services/screen_context.h"

void PrintLetters(AppState& app, ScreenContext& ctx);

// Fills `tagged` (elements 1..recipientCount) with the tagged record numbers
// in list order, zeros after them. CharOrRow is 27 when the user cancelled.
void TagRecipientsForPrint(AppState& app, ScreenContext& ctx, Array<int16_t>& tagged);
// The chosen letter's record number; 0 when there is none or on cancel
// (CharOrRow 27).
int SelectLetterToPrint(AppState& app, ScreenContext& ctx);
// The same, with F2 showing the highlighted letter merged for the recipients
// of `tagged` (as TagRecipientsForPrint fills it).
int SelectLetterToPrint(AppState& app, ScreenContext& ctx, const Array<int16_t>& tagged);
// What the letter list was left with: the letter, or envelopes or labels
// for the tagged recipients instead (F3, F4).
enum class PrintChoice { Letter, Envelopes, Labels };
int SelectLetterToPrint(AppState& app, ScreenContext& ctx, const Array<int16_t>& tagged, PrintChoice& choice);
// Prints an envelope, or a label, for every nonzero element of `tagged`, in
// order, with the print run's messages. The envelope size is
// PENWRIGHT_ENVELOPE, the label sheet PENWRIGHT_LABEL_SHEET, else the
// paper's own.
void PrintEnvelopesOrLabels(AppState& app, ScreenContext& ctx, const Array<int16_t>& tagged, PrintChoice choice);
// Prints one merged copy of letter `letterNumber` for every nonzero element
// of `tagged`, in order. The letter file is read once for the whole run.
void PrintTagged(AppState& app, ScreenContext& ctx, const Array<int16_t>& tagged, int letterNumber);
// Merges the letter's lines (its file is read once per run) for
// app.recipient and prints them.
void MergeLetter(AppState& app, ScreenContext& ctx, const std::vector<std::string>& letterLines);
// Prints the merged lines as 66-line pages, or shows that the printer is not
// ready (5 seconds or until a key). A failed print is reported like a file error.
void PrintMerged(ScreenContext& ctx, const std::vector<std::string>& lines);
