#pragma once
// The letter store: letter.idx, one 62-byte record each (the letter's
// description and the name of its file), and the letter files it names,
// "n.frm" for the letter added as record n, each with its rescue file.
#include <string>

#include "app/stores/app_state.h"
#include "app/stores/data_files.h"  // kLetterIndexFile
#include "app/stores/file_outcome.h"

// The file name of the letter in record n: "n.frm".
std::string LetterFileName(int n);
// The name stored in a record, without its trailing blanks.
std::string StoredFileName(const LetterIndexRecord& record);
// Names read from letter.idx are used as paths only when this holds: a plain
// name in the current directory, no wildcard, none of the program's own files.
bool UsableLetterFileName(const std::string& name);
// Why a name is not usable: "not a plain file name in the current directory",
// or that it is one of the program's own files.
std::string UnusableLetterFileReason(const std::string& name);
// The rescue file of a letter file ("3.frm" -> "3.sav"): where the text of
// an editing cut off by a hangup or terminate is kept. Never a letter's name.
std::string RescueFileName(const std::string& fileName);

// Reads record n (from 1) of letter.idx into `record`, blank-padded where the
// file is short.
FileOutcome ReadLetterIndex(int n, LetterIndexRecord& record);
// Writes `record` as record n of letter.idx, in place and synced. When the
// write fails letter.idx is as it was.
FileOutcome WriteLetterIndex(const LetterIndexRecord& record, int n);
// 1 when a record of letter.idx names `fileName`, 0 when none does (or there
// is no letter.idx), -1 when the index cannot be read.
int NamedInLetterIndex(const std::string& fileName);
