#include "app/commands/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <ostream>
#include <streambuf>

#include "app/commands/check.h"
#include "app/commands/completion.h"
#include "app/commands/data_directory.h"
#include "app/commands/exit_status.h"
#include "app/commands/export.h"
#include "app/commands/import.h"
#include "app/commands/merge_command.h"
#include "app/commands/paper_command.h"
#include "app/merge/merge.h"
#include "app/stores/error_texts.h"
#include "platform/pc.h"
#include "platform/printers/printer_target.h"

namespace {

constexpr char kVersion[] = "penwright 1.1";
// `penwright __complete CWORD WORD...` answers the shell's completion
// (penwright.bash); it is no subcommand of its own and shows in no help.
constexpr char kCompleteCommand[] = "__complete";

// The PC of a subcommand: no screen and no keyboard, only the clock (the
// services keep their error word on the installed PC).
class HeadlessBackend : public platform::Backend {
 public:
  void present(const platform::Pc&) override {}
  bool pump(platform::Pc&, int) override { return false; }
  void sleep(platform::Pc&, int) override {}
  int64_t monotonicMs() const override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  int64_t wallClockMs() const override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }
};

// ---- The subcommands and their options --------------------------------------

struct Choices {
  std::string directory;
  ImportOptions import;
  std::vector<std::string> maps;
  ExportOptions exportOptions;
  std::string exportFormat = "csv";
  MergeOptions merge;
  PaperOptions paper;
  bool repair = false;
  std::string helpTopic;
};

void AddLetterOptions(CLI::App& command, MergeOptions& merge) {
  command.add_option("LETTER", merge.letter, "Record number of the letter, or a unique prefix of its description")
      ->required();
  command.add_option("--recipient,-r", merge.recipients,
                     "A recipient by a unique prefix of the name (family name first); may be repeated")
      ->allow_extra_args(false);
  command.add_flag("--all,-a", merge.all, "Every recipient, in the order of the pick list (by name)");
}

// The names an option takes, for its help and the shell's completion; the
// command checks the value itself, to say in its own words what is wrong.
CLI::Validator NamesOf(const std::vector<std::string>& names) {
  std::string set;
  for (const std::string& name : names) set += (set.empty() ? "{" : ",") + name;
  return CLI::Validator([](std::string&) { return std::string(); }, set + "}");
}

void AddPaperOptions(CLI::App& command, PaperOptions& paper) {
  command.add_option("--recipient,-r", paper.recipients,
                     "A recipient by a unique prefix of the name (family name first); may be repeated")
      ->allow_extra_args(false);
  command.add_flag("--all,-a", paper.all, "Every recipient, in the order of the pick list (by name)");
  command.add_option("--output,-o", paper.output,
                     "Print to TARGET instead of PENWRIGHT_PRINTER: pdf:FILE, cups:NAME, file:PATH, device:PATH, "
                     "or the path of a PDF")
      ->option_text("TARGET");
}

void Describe(CLI::App& app, Choices& c) {
  app.description(
      "Penwright: form letters for a list of recipients. Without a subcommand the full-screen program runs in "
      "the data directory (see its lines at the end). See penwright(1).");
  app.set_version_flag("--version,-V", kVersion);
  app.add_option("-C,--directory", c.directory, "Work in DIR: its data files, and every relative file name taken from DIR")
      ->option_text("DIR");
  app.require_subcommand(0, 1);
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
                  "List the placeholders, the unknown ones, broken conditions and the lines each recipient loses; "
                  "status 1 on unknown placeholders or broken conditions");

  CLI::App* print = app.add_subcommand("print", "Print the letter for the recipients on PENWRIGHT_PRINTER");
  AddLetterOptions(*print, c.merge);

  CLI::App* envelopes =
      app.add_subcommand("envelopes", "Print an envelope for each recipient: the sender at the top left, the "
                                      "recipient's address in the window");
  AddPaperOptions(*envelopes, c.paper);
  std::vector<std::string> sizes, sheets;
  for (const EnvelopeSize& size : EnvelopeSizes()) sizes.emplace_back(size.name);
  for (const LabelSheet& sheet : LabelSheets()) sheets.emplace_back(sheet.name);
  envelopes->add_option("--size", c.paper.size, "The envelope (default: DL, or 10 where the paper is Letter)")
      ->option_text("SIZE")
      ->check(NamesOf(sizes));
  CLI::App* labels = app.add_subcommand("labels", "Print an address label for each recipient, on sheets of labels");
  AddPaperOptions(*labels, c.paper);
  labels->add_option("--sheet", c.paper.sheet, "The label sheet (default: a4-3x7, or letter-3x10 where the paper is Letter)")
      ->option_text("NAME")
      ->check(NamesOf(sheets));
  labels->add_option("--start", c.paper.start, "The first unused label of a partly used first sheet, from 1 at the "
                                               "top left along the rows")
      ->option_text("N");
  labels->footer("Label sheets:\n" + LabelSheetTable() +
                 "Labels need a printer that places text: a PDF (pdf:FILE) or a CUPS queue.");

  CLI::App* check = app.add_subcommand("check", "Verify the data files and report each problem");
  check->add_flag("--repair", c.repair, "Make the start-up repairs and remove leftover temporary files");

  CLI::App* help = app.add_subcommand("help", "Show the help of a subcommand");
  help->add_option("SUBCOMMAND", c.helpTopic, "import, export, merge, print, envelopes, labels or check");
}

// ---- Arguments, the lock and the help ---------------------------------------

bool ParseMaps(const std::vector<std::string>& maps, std::vector<ColumnMapping>& out, std::ostream& err) {
  for (const std::string& map : maps) {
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

// Takes the lock on the current directory: exclusive for a writing command,
// shared for one that only reads.
std::optional<DirectoryLock> Lock(std::ostream& err, int& status, bool shared = false) {
  std::string message;
  bool inUse = false;
  std::optional<DirectoryLock> lock = LockDirectory(".", message, inUse, shared);
  if (!lock) {
    err << "penwright: " << message << "\n";
    status = inUse ? kExitBadInput : kExitFileError;
  }
  return lock;
}

int ShowHelp(CLI::App& app, const std::string& topic, std::ostream& out, std::ostream& err) {
  if (topic.empty()) {
    // The program's own help with its list of subcommands; help() would
    // give the help of the parsed subcommand, this one.
    out << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
    return kExitOk;
  }
  for (CLI::App* sub : app.get_subcommands({})) {
    if (sub->get_name() == topic) {
      out << sub->help();
      return kExitOk;
    }
  }
  err << "penwright: help: no subcommand \"" << topic << "\"\n";
  return kExitBadInput;
}

// ---- The data directory -----------------------------------------------------

// A relative name made absolute against `base`; empty stays empty.
void Anchor(std::string& path, const std::filesystem::path& base) {
  if (!path.empty() && path.front() != '/') path = (base / path).lexically_normal().string();
}

// A printer target's path (device:, file:, pdf:, or a bare path where a
// target may be one), as Anchor does; queues and unknown kinds stay.
void AnchorPrinterTarget(std::string& value, const std::filesystem::path& base) {
  const platform::PrinterTarget target = platform::ParsePrinterTarget(value.c_str());
  const bool isPath = target.kind == platform::TargetKind::Device || target.kind == platform::TargetKind::File ||
                      target.kind == platform::TargetKind::Pdf;
  if (isPath) {
    std::string where = target.where;
    Anchor(where, base);
    value = value.substr(0, value.size() - target.where.size()) + where;
  } else if (target.kind == platform::TargetKind::Unknown && value.find(':') == std::string::npos) {
    Anchor(value, base);
  }
}

// Every file name the line gave (an option or positional that names a
// FILE, or a printer TARGET), as Anchor does. The parsed values are given to
// the option again, so its variable holds the new names.
void AnchorFileArguments(CLI::App& app, const std::filesystem::path& base) {
  std::vector<CLI::App*> commands = app.get_subcommands();
  commands.push_back(&app);
  for (CLI::App* command : commands) {
    for (CLI::Option* option : command->get_options()) {
      const bool file = NamesAFile(option), target = NamesAPrinterTarget(option);
      if (option->count() == 0 || !(file || target)) continue;
      std::vector<std::string> values = option->results();
      option->clear();
      for (std::string& value : values) {
        if (file) Anchor(value, base);
        else AnchorPrinterTarget(value, base);
        option->add_result(value);
      }
      option->run_callback();
    }
  }
}

// The paths of PENWRIGHT_PRINTER and PENWRIGHT_STATS, as Anchor does.
void AnchorEnvironmentPaths(const std::filesystem::path& base) {
  if (const char* value = std::getenv("PENWRIGHT_PRINTER"); value != nullptr && *value != '\0') {
    std::string target = value;
    AnchorPrinterTarget(target, base);
    ::setenv("PENWRIGHT_PRINTER", target.c_str(), 1);
  }
  if (const char* value = std::getenv("PENWRIGHT_STATS"); value != nullptr && *value != '\0') {
    std::string path = value;
    Anchor(path, base);
    ::setenv("PENWRIGHT_STATS", path.c_str(), 1);
  }
}

// Chooses the data directory, makes the user's one on first use and moves
// into it. With -C every relative name is taken from DIR, as other programs
// with -C do; from the other sources the names given stay relative to where
// the user is. Returns the exit status (0 to go on).
int EnterDataDirectory(CLI::App& app, const Choices& c, DataDirectory& chosen, std::ostream& err) {
  std::string problem;
  std::optional<DataDirectory> directory = ChooseDataDirectory(CurrentDataDirectoryInputs(c.directory), problem);
  if (!directory) {
    err << "penwright: " << problem << "\n";
    return kExitBadInput;
  }
  const char* named = directory->source == DataDirectorySource::Option        ? "-C "
                      : directory->source == DataDirectorySource::Environment ? "PENWRIGHT_DIR="
                                                                               : "";
  if (int error = MakeDataDirectory(*directory)) {
    err << "penwright: " << named << directory->path << ": " << ReasonOfErrno(error) << "\n";
    return kExitFileError;
  }
  std::error_code ec;
  const std::filesystem::path from = std::filesystem::current_path(ec);
  struct stat before{};
  const bool knowBefore = ::stat(".", &before) == 0;
  if (::chdir(directory->path.c_str()) != 0) {
    err << "penwright: " << named << directory->path << ": " << ReasonOfErrno(errno) << "\n";
    return kExitFileError;
  }
  struct stat after{};
  const bool moved = !knowBefore || ::stat(".", &after) != 0 || after.st_dev != before.st_dev ||
                     after.st_ino != before.st_ino;
  if (directory->source != DataDirectorySource::Option && moved && !ec) {
    AnchorFileArguments(app, from);
    AnchorEnvironmentPaths(from);
  }
  const std::filesystem::path here = std::filesystem::current_path(ec);
  if (!ec) directory->path = here.string();
  chosen = *directory;
  return kExitOk;
}

// Passes lines on to `target`; a line that says a name was not found gets
// the reminder that names are taken from the -C directory.
class DirectoryHintBuffer : public std::streambuf {
 public:
  DirectoryHintBuffer(std::ostream& target, std::string hint) : target_(target), hint_(std::move(hint)) {}
  ~DirectoryHintBuffer() override { sync(); }

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char ch = static_cast<char>(c);
    xsputn(&ch, 1);
    return c;
  }
  // Whole pieces at a time: an import's report is many thousand lines, and
  // only a line that needs the hint is taken apart.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    static constexpr std::string_view kNotFound = "No such file or directory";
    const std::string_view text(s, static_cast<std::size_t>(n));
    std::size_t written = 0;  // text before this has gone out
    std::size_t start = 0;    // where the line being looked at starts in text
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
      std::string_view part = text.substr(start, end - start);
      std::string joined;  // a line begun in an earlier piece
      if (start == 0 && !line_.empty()) {
        joined = line_ + std::string(part);
        part = joined;
        target_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
        line_.clear();
      }
      if (part.ends_with(kNotFound)) {
        target_.write(text.data() + written, static_cast<std::streamsize>(end - written));
        target_.write(hint_.data(), static_cast<std::streamsize>(hint_.size()));
        written = end;
      }
      start = end + 1;
    }
    target_.write(text.data() + written, static_cast<std::streamsize>(start - written));
    line_.append(text.substr(start));
    return n;
  }
  int sync() override {
    target_ << line_;
    line_.clear();
    target_.flush();
    return 0;
  }

 private:
  std::ostream& target_;
  std::string hint_;
  std::string line_;
};

// The help's last lines: which data directory is used, and the rule.
std::string DataDirectoryFooter(const std::string& option) {
  std::string problem;
  const std::optional<DataDirectory> directory = ChooseDataDirectory(CurrentDataDirectoryInputs(option), problem);
  return "Data directory: " + (directory ? DescribeDataDirectory(*directory) : problem) +
         ".\nIt is, in this order: -C DIR; PENWRIGHT_DIR; the current directory when it holds user.dat; else "
         "$XDG_DATA_HOME/penwright (~/.local/share/penwright), made on first use.";
}

// ---- Running a subcommand ---------------------------------------------------

int RunInDataDirectory(CLI::App& app, Choices& c, const DataDirectory& directory,
                       const std::function<int()>& interactive, std::ostream& out, std::ostream& err) {
  auto chosen = [&](const char* name) { return app.got_subcommand(name); };
  int status = kExitOk;
  // A date format that cannot work is said at once, before any letter.
  if (app.get_subcommands().empty() || chosen("merge") || chosen("print")) {
    if (const std::string problem = DateFormatProblem(); !problem.empty()) {
      err << "penwright: " << problem << "\n";
      return kExitBadInput;
    }
  }
  if (app.get_subcommands().empty()) {
    std::optional<DirectoryLock> lock = Lock(err, status);
    if (!lock) return status;
    return interactive();
  }
  std::optional<platform::PcInstallation> headless;
  if (!platform::pcInstalled()) headless.emplace(std::make_unique<HeadlessBackend>());

  if (chosen("import")) {
    if (!ParseMaps(c.maps, c.import.mappings, err)) return kExitBadInput;
    std::optional<DirectoryLock> lock = Lock(err, status, c.import.dryRun);
    if (!lock) return status;
    return ImportCommand(c.import, out, err);
  }
  // The reading commands first finish what an earlier run left, as the
  // start-up does.
  auto settled = [&](const char* refusal) -> std::optional<DirectoryLock> {
    std::optional<DirectoryLock> lock = Lock(err, status, true);
    if (lock && (status = SettleForReading(*lock, refusal, err)) != kExitOk) lock.reset();
    return lock;
  };
  if (chosen("export")) {
    c.exportOptions.format = c.exportFormat == "vcard" ? ExportFormat::Vcard : ExportFormat::Csv;
    std::optional<DirectoryLock> lock = settled("nothing was exported");
    if (!lock) return status;
    return ExportCommand(c.exportOptions, out, err);
  }
  if (chosen("merge") || chosen("print")) {
    std::optional<DirectoryLock> lock = settled(chosen("merge") ? "nothing was merged" : "nothing was printed");
    if (!lock) return status;
    return chosen("merge") ? MergeCommand(c.merge, TodayDateText(), out, err)
                           : PrintCommand(c.merge, TodayDateText(), out, err);
  }
  if (chosen("envelopes") || chosen("labels")) {
    std::optional<DirectoryLock> lock = settled("nothing was printed");
    if (!lock) return status;
    return chosen("envelopes") ? EnvelopesCommand(c.paper, out, err) : LabelsCommand(c.paper, out, err);
  }
  if (chosen("check")) {
    out << "data directory: " << DescribeDataDirectory(directory) << "\n";
    std::optional<DirectoryLock> lock = Lock(err, status, !c.repair);
    if (!lock) return status;
    return CheckCommand(c.repair, out, err);
  }
  return kExitBadInput;
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, const std::function<int()>& interactive, std::ostream& out,
                   std::ostream& err) {
  CLI::App app("", "penwright");
  Choices c;
  Describe(app, c);
  if (argc >= 3 && std::strcmp(argv[1], kCompleteCommand) == 0) {
    char* end = nullptr;
    const unsigned long current = std::strtoul(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0') return kExitBadInput;
    out << CompletionText(CompleteCommandLine(app, std::vector<std::string>(argv + 3, argv + argc), current,
                                              DataDirectoryLetters));
    return kExitOk;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    app.footer(DataDirectoryFooter(c.directory));
    out << app.help();
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    app.footer(DataDirectoryFooter(c.directory));
    out << app.help("", CLI::AppFormatMode::All);
    return kExitOk;
  } catch (const CLI::CallForVersion&) {
    out << kVersion << "\n";
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    err << "penwright: " << e.what() << "\n" << "Run penwright --help for the usage.\n";
    return kExitBadInput;
  }
  if (app.got_subcommand("help")) {
    app.footer(DataDirectoryFooter(c.directory));
    return ShowHelp(app, c.helpTopic, out, err);
  }

  DataDirectory directory;
  if (int status = EnterDataDirectory(app, c, directory, err); status != kExitOk) return status;
  // A run that memory cannot hold ends with a message, never a signal; an
  // output file it was writing is left as it was.
  auto run = [&](std::ostream& errors) {
    try {
      return RunInDataDirectory(app, c, directory, interactive, out, errors);
    } catch (const std::bad_alloc&) {
      errors << "penwright: out of memory; the run was stopped\n";
      return kExitFileError;
    }
  };
  if (directory.source != DataDirectorySource::Option) return run(err);
  DirectoryHintBuffer hinted(err, " (names are taken from -C " + c.directory + ")");
  std::ostream hintedErr(&hinted);
  return run(hintedErr);
}
