/*
 * Turns the arguments of a run into one action and an exit status. Describe binds the CLI11
 * options to the fields of one Choices, the parse fills them, and RunCommandLine then either
 * starts the interactive program or hands the matching part of Choices to a subcommand. The move
 * into the -C directory has to come first, since the lock is taken on "." and the work is done in
 * the current directory. Results go to `out` and messages to `err`; failures come back as a status
 * and do not end the process here.
 */
#include "app/command_line.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>

#include "app/check.h"
#include "app/data_directory.h"
#include "app/exit_status.h"
#include "app/export.h"
#include "app/file_errors.h"
#include "app/import.h"
#include "app/merge_command.h"
#include "platform/pc.h"

namespace {

constexpr char kVersion[] = "penwright 1.1";

// The PC of a subcommand: no screen and no keyboard, only the clock (the
// services keep their error word on the installed PC).
class HeadlessBackend : public platform::Backend {
 public:
  void present(const platform::Pc&) override {}
  bool pump(platform::Pc&, int) override { return false; }
  void sleep(platform::Pc&, int) override {}
  int64_t monotonicMs() const override {
    using namespace std::chrono;
    // steady_clock does not jump when the system time is set, so the difference of two readings
    // stays valid. Its zero point is arbitrary, so a date can only come from wallClockMs.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  int64_t wallClockMs() const override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }
};

// The options keep references to these fields and the parse writes through them, so the object
// must stay in place from Describe until the parse is over. maps and exportFormat hold raw text;
// RunCommandLine turns them into import.mappings and exportOptions.format afterwards.
struct Choices {
  std::string directory;
  ImportOptions import;
  std::vector<std::string> maps;
  ExportOptions exportOptions;
  std::string exportFormat = "csv";
  MergeOptions merge;
  bool repair = false;
  std::string helpTopic;
};

void AddLetterOptions(CLI::App& command, MergeOptions& merge) {
  command.add_option("LETTER", merge.letter, "Record number of the letter, or a unique prefix of its description")
      ->required();
  // An option bound to a vector would otherwise go on taking values: in `print -r Smi 3` the 3
  // would become a second recipient and LETTER would be missing. With extra arguments off, each -r
  // takes one value and is repeated for more.
  command.add_option("--recipient,-r", merge.recipients,
                     "A recipient by a unique prefix of the name (family name first); may be repeated")
      ->allow_extra_args(false);
  command.add_flag("--all,-a", merge.all, "Every recipient, in the order of the pick list (by name)");
}

void Describe(CLI::App& app, Choices& c) {
  app.description(
      "Penwright: form letters for a list of recipients. Without a subcommand the full-screen program runs in "
      "the data directory. See penwright(1).");
  app.set_version_flag("--version,-V", kVersion);
  app.add_option("-C,--directory", c.directory, "Work on the data files in DIR instead of the current directory")
      ->option_text("DIR");
  // Zero is allowed because a line without a subcommand starts the interactive program.
  app.require_subcommand(0, 1);
  // Lets a subcommand pass options it does not know up to the program, so `export -C DIR` works
  // like `-C DIR export`. Subcommands inherit the setting when they are created, so it must
  // precede the add_subcommand calls.
  app.fallthrough();

  CLI::App* import = app.add_subcommand("import", "Add recipients from CSV or vCard files");
  import->add_option("FILE", c.import.files, "CSV (comma, semicolon or TAB) or vCard 2.1/3.0/4.0 file")->required();
  import->add_option("--map", c.maps, "Take CSV column COLUMN for FIELD (name, fullname, lastname, firstname, "
                                      "street, city, state, zip, phone, note1, note2, ignore); COLUMN country or pobox "
                                      "puts an address's country or PO box into that field")
      ->option_text("COLUMN=FIELD")
      ->allow_extra_args(false);
  import->add_flag("--allow-duplicates", c.import.allowDuplicates,
                   "Add records whose name and street equal a stored recipient's");
  import->add_flag("--dry-run,-n", c.import.dryRun, "Report what would be added and write nothing");
  import->add_flag("--strict", c.import.strict, "Refuse a file with a damaged card or row instead of skipping it");
  import->add_option("--encoding", c.import.encoding,
                     "The files' character set when they are not UTF-8 (windows-1252, latin1, cp437, ...)")
      ->option_text("NAME");

  CLI::App* exportCommand = app.add_subcommand("export", "Write every recipient (or the sender) in UTF-8");
  // The parse refuses other names, which is why RunCommandLine can compare with "vcard" alone and
  // take the rest as CSV.
  exportCommand->add_option("--format,-f", c.exportFormat, "csv (default) or vcard")
      ->check(CLI::IsMember({"csv", "vcard"}));
  exportCommand->add_option("--output,-o", c.exportOptions.output, "Write to FILE instead of standard output")
      ->option_text("FILE");
  exportCommand->add_flag("--sender", c.exportOptions.sender, "Write the sender's personal data instead");
  exportCommand->add_flag("--raw", c.exportOptions.raw,
                          "Write CSV values as they are, without the ' that keeps spreadsheets from running formulas");
  exportCommand->add_flag("--bom", c.exportOptions.bom, "Start with a UTF-8 byte order mark (for spreadsheets)");

  CLI::App* merge = app.add_subcommand("merge", "Write the merged letters as a print run would send them");
  AddLetterOptions(*merge, c.merge);
  merge->add_option("--output,-o", c.merge.output, "Write to FILE instead of standard output")->option_text("FILE");
  merge->add_flag("--text,-t", c.merge.text, "UTF-8 with LF line ends, for reading");
  merge->add_flag("--check", c.merge.check,
                  "List the placeholders, the unknown ones and the lines each recipient loses; status 1 on unknown ones");

  CLI::App* print = app.add_subcommand("print", "Print the letter for the recipients on PENWRIGHT_PRINTER");
  // Shares c.merge with the merge subcommand; the two cannot clash, as at most one subcommand is
  // accepted per run.
  AddLetterOptions(*print, c.merge);

  CLI::App* check = app.add_subcommand("check", "Verify the data files and report each problem");
  check->add_flag("--repair", c.repair, "Make the start-up repairs and remove leftover temporary files");

  CLI::App* help = app.add_subcommand("help", "Show the help of a subcommand");
  help->add_option("SUBCOMMAND", c.helpTopic, "import, export, merge, print or check");
}

bool ParseMaps(const std::vector<std::string>& maps, std::vector<ColumnMapping>& out, std::ostream& err) {
  for (const std::string& map : maps) {
    // Splits at the last '=', because a column title may contain one while a field name does not:
    // "a=b=zip" maps column "a=b" to zip. A missing '=', an empty column ("=zip") or an unknown
    // field is refused. On a refusal `out` keeps the mappings before it, so the caller must give
    // up.
    const std::size_t eq = map.rfind('=');
    const std::optional<ColumnTarget> target =
        eq == std::string::npos ? std::nullopt : TargetOfFieldName(map.substr(eq + 1));
    if (eq == 0 || !target) {
      err << "penwright: --map " << map << ": expected COLUMN=FIELD with FIELD one of name, fullname, lastname, "
             "firstname, street, city, state, zip, phone, note1, note2, ignore\n";
      return false;
    }
    out.push_back({map.substr(0, eq), *target});
  }
  return true;
}

// Takes the lock on the current directory for a writing command.
std::optional<DirectoryLock> Lock(std::ostream& err, int& status) {
  std::string message;
  bool inUse = false;
  std::optional<DirectoryLock> lock = LockDirectory(".", message, inUse);
  if (!lock) {
    err << "penwright: " << message << "\n";
    // `status` is written only on failure; the caller returns it when it gets no lock. A directory
    // in use by another run counts as bad input, other failures as file errors.
    status = inUse ? kExitBadInput : kExitFileError;
  }
  return lock;
}

int ShowHelp(CLI::App& app, const std::string& topic, std::ostream& out, std::ostream& err) {
  if (topic.empty()) {
    out << app.help();
    return kExitOk;
  }
  // The empty filter selects the overload that lists all defined subcommands; without an argument
  // it would list only those parsed, here just help.
  for (CLI::App* sub : app.get_subcommands({})) {
    if (sub->get_name() == topic) {
      out << sub->help();
      return kExitOk;
    }
  }
  err << "penwright: help: no subcommand \"" << topic << "\"\n";
  return kExitBadInput;
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, const std::function<int()>& interactive, std::ostream& out,
                   std::ostream& err) {
  CLI::App app("", "penwright");
  Choices c;
  Describe(app, c);
  // Help and version requests arrive as exceptions whose classes derive from CLI::ParseError. Its
  // handler must stay last, or --version would be reported as an error with kExitBadInput.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return kExitOk;
  } catch (const CLI::CallForVersion&) {
    out << kVersion << "\n";
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    err << "penwright: " << e.what() << "\n" << "Run penwright --help for the usage.\n";
    return kExitBadInput;
  }

  // Relative names on the line are resolved after this step: `-C data export -o out.csv` writes
  // data/out.csv.
  if (!c.directory.empty() && ::chdir(c.directory.c_str()) != 0) {
    err << "penwright: " << c.directory << ": " << ReasonOfErrno(errno) << "\n";
    return kExitFileError;
  }
  auto chosen = [&](const char* name) { return app.got_subcommand(name); };
  int status = kExitOk;
  if (app.get_subcommands().empty()) {
    // Held in this scope until interactive() has returned, so no second writer gets in meanwhile.
    std::optional<DirectoryLock> lock = Lock(err, status);
    if (!lock) return status;
    return interactive();
  }
  std::optional<platform::PcInstallation> headless;
  // A PC already installed by the caller is kept. The optional stands at function level so that
  // the headless one outlasts the command that runs below.
  if (!platform::pcInstalled()) headless.emplace(std::make_unique<HeadlessBackend>());

  if (chosen("help")) return ShowHelp(app, c.helpTopic, out, err);
  if (chosen("import")) {
    if (!ParseMaps(c.maps, c.import.mappings, err)) return kExitBadInput;
    // Declared outside the condition so that the lock lasts through ImportCommand. A dry run
    // writes nothing and goes on without it.
    std::optional<DirectoryLock> lock;
    if (!c.import.dryRun && !(lock = Lock(err, status))) return status;
    return ImportCommand(c.import, out, err);
  }
  if (chosen("export")) {
    c.exportOptions.format = c.exportFormat == "vcard" ? ExportFormat::Vcard : ExportFormat::Csv;
    return ExportCommand(c.exportOptions, out, err);
  }
  // The date text is made once per run, so the command is handed a single date even if it runs
  // past midnight.
  if (chosen("merge")) return MergeCommand(c.merge, TodayDateText(), out, err);
  if (chosen("print")) return PrintCommand(c.merge, TodayDateText(), out, err);
  if (chosen("check")) {
    std::optional<DirectoryLock> lock;
    if (c.repair && !(lock = Lock(err, status))) return status;
    return CheckCommand(c.repair, out, err);
  }
  // Each subcommand of Describe has a branch above; a new one without a branch would end here.
  return kExitBadInput;
}
