#pragma once
// Shell completion of a partial command line, from the command line's own
// definitions: subcommands, their options, the values an option takes
// (a set of choices, a file, a directory, a letter of the data directory).
// The bash script beside it (penwright.bash) asks `penwright __complete`.
#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

struct CompletionReply {
  enum class Kind { Words, Files, Directories };
  Kind kind = Kind::Words;
  // For files and directories: where relative names are taken from (the
  // -C directory of the line); empty for the current directory.
  std::string base;
  // For words: each candidate that starts with the word being completed,
  // with its description (empty when it has none).
  std::vector<std::pair<std::string, std::string>> words;
};

// The letters of a data directory, by record number from 1: their
// descriptions. `option` is the -C value of the line (empty: none).
using LetterLister = std::function<std::vector<std::string>(const std::string& option)>;

// What completes word `current` of `words` (words[0] is the program), as bash
// splits a line: "--format=c" arrives as "--format", "=", "c".
CompletionReply CompleteCommandLine(CLI::App& app, std::vector<std::string> words, std::size_t current,
                                    const LetterLister& letters);

// The reply as `penwright __complete` prints it: the kind ("words", "files"
// or "directories"), the base directory, then one candidate a line with a
// TAB before its description.
std::string CompletionText(const CompletionReply& reply);

// True when the option's value is a file name (its text or its positional
// name is FILE), as completion takes it.
bool NamesAFile(CLI::Option* option);
// True when the option's value is a printer target (its text is TARGET):
// completed as a file, since it is often the path of a PDF.
bool NamesAPrinterTarget(CLI::Option* option);

// The descriptions of the letters in the data directory the line names, in
// UTF-8; nothing when it has none or cannot be read. Changes nothing.
std::vector<std::string> DataDirectoryLetters(const std::string& option);
