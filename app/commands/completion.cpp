/*
 * Works out what the shell may offer for the word under the cursor, using the CLI11 definitions
 * instead of a separate table. CompleteCommandLine first rejoins words split at "=", then walks
 * the words before the cursor to learn the subcommand, a waiting option, the -C value and how many
 * positionals are filled. From that state it offers option names, subcommand names or the values
 * of one option, whose kind KindOfValue reads from its definition. DataDirectoryLetters supplies
 * letter descriptions from the index file, and CompletionText turns the reply into lines.
 */
#include "app/commands/completion.h"

#include <unistd.h>

#include <algorithm>

#include "app/commands/data_directory.h"
#include "app/interchange/text_convert.h"
#include "app/stores/app_state.h"
#include "app/stores/letter_store.h"
#include "app/stores/record_files.h"
#include "services/strings.h"

namespace {

// An empty prefix matches any text, which is how an empty word under the cursor brings up the full
// list of candidates.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// ---- The options and subcommands, as the parser defines them ----------------

// What an option's value is, told from its definition: a set of choices from
// its check, a file, directory or letter from its name.
enum class ValueKind { Nothing, Choices, Files, Directories, Letters, Subcommands };

// A check described as a braced set wins over the name; `choices` is filled in that case and left
// alone in the others.
ValueKind KindOfValue(CLI::Option* option, std::vector<std::string>& choices) {
  try {
    // CLI11 throws OptionNotFound when the option has no check at all; the catch below swallows it
    // so that the name decides instead.
    const std::string set = option->get_validator()->get_description();
    if (set.size() >= 2 && set.front() == '{' && set.back() == '}') {
      std::string item;
      // The added comma closes the last item: "{a,b}" is read as "a,b,", which yields "a" and then
      // "b". Empty items are dropped.
      for (char c : set.substr(1, set.size() - 2) + ",") {
        if (c != ',') item.push_back(c);
        else if (!item.empty()) choices.push_back(std::exchange(item, ""));
      }
      return ValueKind::Choices;
    }
  } catch (const CLI::OptionNotFound&) {
  }
  const std::string name = option->get_positional() ? option->get_name() : option->get_option_text();
  if (name == "FILE" || name == "TARGET") return ValueKind::Files;
  if (name == "DIR") return ValueKind::Directories;
  if (name == "LETTER") return ValueKind::Letters;
  if (name == "SUBCOMMAND") return ValueKind::Subcommands;
  return ValueKind::Nothing;
}

// A CLI11 flag has 0 for both figures, so it falls out here and the word after it is not taken as
// its value.
bool TakesValue(const CLI::Option* option) { return option->get_type_size_max() > 0 || option->get_expected_min() > 0; }

std::vector<CLI::App*> VisibleSubcommands(CLI::App& app) {
  // CLI11 hides a subcommand whose group is empty; such a one is neither offered nor recognised on
  // the line.
  return app.get_subcommands([](CLI::App* sub) { return !sub->get_group().empty(); });
}

// The option `word` names in `command` or, as the parser falls through, in
// the commands above it; nullptr when none.
CLI::Option* FindOption(CLI::App* command, const std::string& word) {
  // The innermost command is searched first, so its own option wins over one of the same name
  // further up.
  for (CLI::App* at = command; at != nullptr; at = at->get_parent()) {
    for (CLI::Option* option : at->get_options()) {
      if (option->get_positional()) continue;
      if (StartsWith(word, "--")) {
        // CLI11 keeps names without their dashes, hence the substr here and below. The match is
        // exact: an abbreviated long name finds nothing.
        for (const std::string& l : option->get_lnames())
          if (word.substr(2) == l) return option;
      } else if (word.size() == 2) {
        for (const std::string& s : option->get_snames())
          if (word.substr(1) == s) return option;
      }
    }
  }
  return nullptr;
}

// The positional options of `command`, in order.
std::vector<CLI::Option*> Positionals(CLI::App* command) {
  return command->get_options([](const CLI::Option* o) { return o->get_positional(); });
}

// ---- The line so far --------------------------------------------------------

// Bash splits "--format=c" into three words: they are one here.
void JoinAssignments(std::vector<std::string>& words, std::size_t& current) {
  // With words "penwright", "--format", "=", "c" and current 3, the "=" is glued to "--format",
  // then "c" to that, leaving "penwright", "--format=c" and current 1. An "=" that does not follow
  // a dash word without its own "=" stays a separate word.
  std::vector<std::string> joined;
  std::size_t at = current;
  bool glueNext = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "=" && !joined.empty() && StartsWith(joined.back(), "-") &&
        joined.back().find('=') == std::string::npos) {
      joined.back() += word;
      glueNext = true;
    } else if (glueNext) {
      joined.back() += word;
      glueNext = false;
    } else {
      joined.push_back(word);
    }
    // When current lies past the last word this is not reached for it, and `at` keeps its old
    // value; that is still past the end of the joined list, so the word to complete is taken as
    // empty.
    if (i == current) at = joined.size() - 1;
  }
  words = std::move(joined);
  current = at;
}

// What the words before the one being completed have chosen.
struct LineSoFar {
  CLI::App* command = nullptr;     // the program or its subcommand
  CLI::Option* pending = nullptr;  // an option still waiting for its value
  std::string directory;           // the -C value, if any
  std::size_t positionals = 0;     // values given to the command's positionals
  bool onlyPositionals = false;    // after "--"
};

bool IsDirectoryOption(const CLI::Option* option) { return option->check_lname("directory"); }

// An option word: "--name", "--name=value", "-x", "-xvalue".
void TakeOptionWord(LineSoFar& line, const std::string& word) {
  const bool isLong = StartsWith(word, "--");
  const std::size_t eq = isLong ? word.find('=') : std::string::npos;
  // A short option is looked up by its first two characters; what follows them is its attached
  // value.
  CLI::Option* option = FindOption(line.command, isLong ? word.substr(0, eq) : word.substr(0, 2));
  if (option == nullptr || !TakesValue(option)) return;
  // "--directory=x" has its "=" at 11, so the value starts at 12; "-Cx" is longer than two
  // characters, so its value starts at 2. A bare "--directory" or "-C" becomes pending and takes
  // the next word.
  const bool attached = isLong ? eq != std::string::npos : word.size() > 2;
  if (!attached) {
    line.pending = option;
    return;
  }
  if (IsDirectoryOption(option)) line.directory = isLong ? word.substr(eq + 1) : word.substr(2);
}

LineSoFar WalkLine(CLI::App& app, const std::vector<std::string>& words, std::size_t current) {
  LineSoFar line;
  line.command = &app;
  // Starts after the program name and stops before the word being completed, which must not
  // influence its own context.
  for (std::size_t i = 1; i < current && i < words.size(); ++i) {
    const std::string& word = words[i];
    // Tested first because a waiting option takes the next word whatever it looks like, even "--"
    // or a subcommand's name.
    if (line.pending != nullptr) {
      if (IsDirectoryOption(line.pending)) line.directory = word;
      line.pending = nullptr;
    } else if (!line.onlyPositionals && word == "--") {
      line.onlyPositionals = true;
    } else if (!line.onlyPositionals && StartsWith(word, "-") && word.size() > 1) {
      TakeOptionWord(line, word);
    } else if (line.command == &app) {
      const std::vector<CLI::App*> subs = VisibleSubcommands(app);
      const auto named = std::find_if(subs.begin(), subs.end(), [&](CLI::App* sub) { return sub->get_name() == word; });
      // Before a subcommand is found, a word that names none is passed over and not counted as a
      // positional.
      if (named != subs.end()) line.command = *named;
    } else {
      ++line.positionals;
    }
  }
  return line;
}

// ---- What may come next -----------------------------------------------------

void AddOptionNames(CLI::App* command, const std::string& cur, CompletionReply& reply) {
  for (CLI::Option* option : command->get_options()) {
    if (option->get_positional()) continue;
    for (const std::string& l : option->get_lnames())
      if (StartsWith("--" + l, cur)) reply.words.push_back({"--" + l, option->get_description()});
    // Short names are skipped here because "--" cannot begin any of them; a single "-" brings up
    // both sorts.
    if (StartsWith(cur, "--")) continue;
    for (const std::string& s : option->get_snames())
      if (StartsWith("-" + s, cur)) reply.words.push_back({"-" + s, option->get_description()});
  }
}

void AddSubcommandNames(CLI::App& app, const std::string& cur, CompletionReply& reply) {
  for (CLI::App* sub : VisibleSubcommands(app))
    if (StartsWith(sub->get_name(), cur)) reply.words.push_back({sub->get_name(), sub->get_description()});
}

// The positional that the next value goes to; nullptr when all are full.
CLI::Option* NextPositional(CLI::App* command, std::size_t given) {
  for (CLI::Option* option : Positionals(command)) {
    // Each positional uses up its maximum before the next gets a value. With maxima 1 and 3 and 2
    // values given, the first takes one, the 1 left is below 3, and the second positional is
    // returned.
    const auto many = static_cast<std::size_t>(option->get_items_expected_max());
    if (given < many) return option;
    given -= many;
  }
  return nullptr;
}

void AddValues(CLI::App& app, CLI::Option* option, const std::string& cur, const std::string& directory,
               const LetterLister& letters, CompletionReply& reply) {
  std::vector<std::string> choices;
  switch (KindOfValue(option, choices)) {
    case ValueKind::Choices:
      for (const std::string& choice : choices)
        if (StartsWith(choice, cur)) reply.words.push_back({choice, ""});
      break;
    case ValueKind::Files:
      reply.kind = CompletionReply::Kind::Files;
      reply.base = directory;
      break;
    case ValueKind::Directories:
      reply.kind = CompletionReply::Kind::Directories;
      reply.base = IsDirectoryOption(option) ? "" : directory;  // -C itself is relative to here
      break;
    case ValueKind::Letters: {
      // Record numbers are matched as text: with 12 letters, "1" offers 1, 10, 11 and 12. The
      // position in the list gives the number, so the lister must not leave out a record.
      const std::vector<std::string> descriptions = letters(directory);
      for (std::size_t n = 1; n <= descriptions.size(); ++n)
        if (StartsWith(std::to_string(n), cur)) reply.words.push_back({std::to_string(n), descriptions[n - 1]});
      break;
    }
    case ValueKind::Subcommands:
      AddSubcommandNames(app, cur, reply);
      break;
    case ValueKind::Nothing:
      break;
  }
}

}  // namespace

// ---- Completing a word ------------------------------------------------------

CompletionReply CompleteCommandLine(CLI::App& app, std::vector<std::string> words, std::size_t current,
                                    const LetterLister& letters) {
  // Must come first: the walk and `cur` both rely on the joined words and the adjusted index.
  JoinAssignments(words, current);
  std::string cur = current < words.size() ? words[current] : "";
  const LineSoFar line = WalkLine(app, words, current);
  CompletionReply reply;
  CLI::Option* valueOf = line.pending;
  // A pending option skips this branch, so a value beginning with "-" is completed as a value and
  // not as an option name.
  if (valueOf == nullptr && !line.onlyPositionals && StartsWith(cur, "-")) {
    const std::size_t eq = StartsWith(cur, "--") ? cur.find('=') : std::string::npos;
    if (eq == std::string::npos) {
      AddOptionNames(line.command, cur, reply);
      return reply;
    }
    valueOf = FindOption(line.command, cur.substr(0, eq));  // --format=c: the value after "="
    // The candidates then hold the value alone, without "--format=" before it. An unknown option
    // leaves valueOf null and the reply empty.
    cur = cur.substr(eq + 1);
  } else if (valueOf == nullptr && line.command == &app) {
    AddSubcommandNames(app, cur, reply);
    return reply;
  } else if (valueOf == nullptr) {
    valueOf = NextPositional(line.command, line.positionals);
  }
  if (valueOf != nullptr) AddValues(app, valueOf, cur, line.directory, letters, reply);
  return reply;
}

bool NamesAFile(CLI::Option* option) {
  std::vector<std::string> choices;
  // KindOfValue gives Files for TARGET as well as FILE, so printer targets have to be taken out
  // here.
  return KindOfValue(option, choices) == ValueKind::Files && !NamesAPrinterTarget(option);
}

bool NamesAPrinterTarget(CLI::Option* option) {
  return !option->get_positional() && option->get_option_text() == "TARGET";
}

// ---- The reply for the shell, and the letters to offer ----------------------

std::string CompletionText(const CompletionReply& reply) {
  std::string text = reply.kind == CompletionReply::Kind::Files         ? "files\n"
                     : reply.kind == CompletionReply::Kind::Directories ? "directories\n"
                                                                         : "words\n";
  // Written even when the base is empty, so that the candidates start on the third line in every
  // reply.
  text += reply.base + "\n";
  for (const auto& [word, description] : reply.words) {
    text += word;
    if (!description.empty()) text += "\t" + description;
    text += "\n";
  }
  return text;
}

std::vector<std::string> DataDirectoryLetters(const std::string& option) {
  std::string problem;
  const std::optional<DataDirectory> directory = ChooseDataDirectory(CurrentDataDirectoryInputs(option), problem);
  std::vector<std::string> descriptions;
  // The index file is named relative to the data directory, so the process moves there, and stays
  // there afterwards. A missing directory ends in an empty list, and `problem` is not shown:
  // completion stays quiet.
  if (!directory || ::chdir(directory->path.c_str()) != 0) return descriptions;
  std::string bytes;
  const int count = CountRecords(kLetterIndexFile, kLetterIndexRecordSize);
  if (count <= 0 || ReadRecords(kLetterIndexFile, kLetterIndexRecordSize, count, bytes) != 0) return descriptions;
  for (int n = 1; n <= count; ++n) {
    const std::string record = RecordAt(bytes, n, kLetterIndexRecordSize);
    // The description is the first 50 bytes of the record. It is cut and trimmed in CP437, one
    // byte to a character, before conversion, since UTF-8 may need more bytes.
    std::string description = Cp437ToUtf8(Trim(std::string_view(record).substr(0, 50)));
    // A TAB separates word from description and a line break ends a candidate in the reply, so
    // neither may occur inside a description.
    std::replace_if(description.begin(), description.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
    descriptions.push_back(description);
  }
  return descriptions;
}
