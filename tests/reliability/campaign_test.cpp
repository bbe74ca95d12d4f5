// Every writing flow of the program, run whole from start-up to Quit by a
// simulated user (the import, as the work of its subcommand):
//  - once clean, counting the calls it makes through the file layer;
//  - once per call with the program stopped dead there, then started again
//    on what is on disk;
//  - once per call with ENOSPC, EIO and EACCES injected there (once, and from
//    there on for the rest of the attempt), then the same attempt again with
//    the fault gone.
// What is on disk after every restart is checked against the directory as
// it was before the flow and as the flow's own rules say it must be after
// it (written out below, independently of the program), and for the
// structure every data file must have.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/import.h"
#include "platform/keycodes.h"
#include "tests/reliability/campaign.h"
#include "tests/support/records.h"

namespace {

using namespace campaign;
using platform::Key;
using testing_support::Padded;

// --- The data of the fixtures ---------------------------------------------

std::string Person(const std::string& name, const std::string& street = "", const std::string& note2 = "") {
  return Padded(name, 30) + Padded(street, 30) + Padded("", 20 + 2 + 10 + 18 + 43) + Padded(note2, 43);
}

std::string LetterRecord(const std::string& description, const std::string& fileName) {
  return Padded(description, 50) + Padded(fileName, 12);
}

const std::vector<std::string> kNames = {"Adams Amy", "Baker Ben", "Clark Cleo"};
const std::vector<std::string> kLetters = {"Letter One", "Letter Two", "Letter Three"};
const std::string kSender = Person("Writer Wendy", "9 Quill Lane");

std::string LetterText(int n) { return "Text of letter " + std::to_string(n) + ".\r\n\r\n\x1A"; }

Files BaseFiles() {
  Files f;
  f["user.dat"] = kSender;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    f["recip.dat"] += Person(kNames[i], "Street " + std::to_string(i + 1));
    f["recip.idx"] += Padded(kNames[i], 30);
  }
  for (std::size_t i = 0; i < kLetters.size(); ++i) {
    const std::string file = std::to_string(i + 1) + ".frm";
    f["letter.idx"] += LetterRecord(kLetters[i], file);
    f[file] = LetterText(static_cast<int>(i + 1));
  }
  return f;
}

// --- What the user sees and types ---------------------------------------

constexpr char kMainRow[] = " Recipients      Letters         Process         User            Quit           ";
constexpr char kRecipientsRow[] =
    " Add Recipient      Edit Recipient       Delete Recipient      Main             ";
constexpr char kLettersRow[] = " Add Letter          Edit Letter         Delete Letter       Main               ";

using Predicate = std::function<bool(const Screen&)>;

Predicate Menu(const char* row) {
  return [row](const Screen& s) { return s.row(1) == row && s.text(12, 33, 14) == "PENWRIGHT V1.1"; };
}
Predicate Shows(const std::string& text) {
  return [text](const Screen& s) { return s.find(text) != 0; };
}
Predicate Either(Predicate a, Predicate b) {
  return [a, b](const Screen& s) { return a(s) || b(s); };
}

const Key kEnter = K(platform::scan::Enter, 13);
const Key kEsc = K(platform::scan::Esc, 27);
const Key kF1 = K(platform::scan::F1, 0);
const Key kDown = K(platform::scan::Down, 0);
const Key kPgDn = K(platform::scan::PgDn, 0);
const Key kEnd = K(platform::scan::End, 0);
const Key kSpace = K(platform::scan::Space, 32);
const Key kCtrlHome = K(platform::scan::CtrlHome, 0, platform::kCtrl);
const Key kHome = K(platform::scan::Home, 0);
const Key kDel = K(platform::scan::Del, 0);
const Key kYes = K(21, 'y');  // the Y key of the US layout

// Empties the field being edited and types `text`: the same field whatever
// an earlier attempt left in it.
std::vector<Key> Retyped(const std::string& text, int width) {
  return std::vector<Key>{kHome} + std::vector<Key>(static_cast<std::size_t>(width), kDel) + Typed(text);
}

std::vector<Key> Choose(char hotLetter) { return Typed(std::string(1, hotLetter)) + std::vector<Key>{kEnter}; }

Step Do(std::string what, Predicate ready, std::vector<Key> keys) {
  return Step{std::move(what), std::move(ready), [keys](const Screen&) { return keys; }, nullptr, nullptr};
}

// The pick list in columns 40-77, entries sorted, the first one highlighted:
// moves down to each wanted entry (found by its text) and tags it, or, with
// tagging off, chooses the first wanted one. Entries no longer listed are
// passed over, as a user would.
Step Pick(std::string what, const std::string& title, std::vector<std::string> labels,
          std::vector<std::string> wanted, bool tagging) {
  auto keys = [labels, wanted, tagging](const Screen& s) {
    int top = 26;
    for (const std::string& label : labels)
      if (int r = s.find(label, 40, 77)) top = std::min(top, r);
    std::set<int> rows;
    for (const std::string& w : wanted)
      if (int r = s.find(w, 40, 77)) rows.insert(r);
    std::vector<Key> out;
    int at = top;
    for (int r : rows) {
      for (; at < r; ++at) out.push_back(kDown);
      if (!tagging) break;
      out.push_back(kSpace);
    }
    out.push_back(kEnter);
    if (tagging && !rows.empty()) out.push_back(kYes);  // the deletion's question
    return out;
  };
  return Step{std::move(what), Shows(title), keys, nullptr, nullptr};
}

// --- The flows ------------------------------------------------------------

struct Flow {
  std::string name;
  Files before;
  std::vector<Step> reach;   // from start-up to where the flow starts
  std::vector<Step> action;  // the flow
  std::vector<Step> retry;   // the flow again after a failed attempt
  Predicate done;            // where the program is once the attempt is over
  std::vector<Step> leave;   // from there to the end of the program
  Files after;               // the directory once the flow has saved
  // Saves that write two files one after the other (the letter's text, then
  // its index record): after a kill each file is old or new on its own.
  bool fileByFile = false;
  // A subcommand instead of steps on the screen: its work in the current
  // directory, its reports to `err`, its exit status back.
  std::function<int(std::ostream& err)> command = nullptr;
};


std::vector<Step> QuitFrom(Predicate menu) {
  return {Do("back to the main menu", menu, Choose('m')), Do("quit", Menu(kMainRow), Choose('q'))};
}

// A failed save leaves the form open with what was typed (`typed`, on the
// screen, tells that it is), and the user presses F1 again; after any other
// failure the flow starts over.
Flow SavedFromTheForm(Flow f, const std::string& form, const std::string& typed) {
  const Predicate open = Shows(form);
  f.done = Either(open, f.done);
  f.retry = f.action;
  for (std::size_t i = 0; i + 1 < f.retry.size(); ++i)
    f.retry[i].skip = f.retry[i].skip ? Either(f.retry[i].skip, open) : open;
  Step& save = f.retry.back();
  save.keys = [typed, first = save.keys](const Screen& s) {
    return s.find(typed) != 0 ? std::vector<Key>{kF1} : first(s);
  };
  return f;
}

Flow SaveSender() {
  Flow f{"save the sender", BaseFiles(), {}, {}, {}, Menu(kMainRow), {}, {}};
  f.action = {Do("choose User", Menu(kMainRow), Choose('u')),
              Do("type the second note and save", Shows(" Enter Your Personal Data"),
                 std::vector<Key>{kPgDn} + Typed("Signed") + std::vector<Key>{kF1})};
  f.leave = {Do("quit", Menu(kMainRow), Choose('q'))};
  f.after = f.before;
  f.after["user.dat"] = Person("Writer Wendy", "9 Quill Lane", "Signed");
  return SavedFromTheForm(f, " Enter Your Personal Data", "Signed");
}

Flow FirstStart() {
  Flow f{"save the sender at the first start", BaseFiles(), {}, {}, {}, {}, {}, {}};
  f.before.erase("user.dat");
  const Predicate form = Shows(" Enter Your Personal Data");
  f.action = {Do("type the name and save", form, Typed("Writer Wendy") + std::vector<Key>{kF1})};
  // After a failed save the form comes back holding what was typed.
  f.retry = {Step{"save again", form, [](const Screen&) { return std::vector<Key>{kF1}; }, nullptr, Menu(kMainRow)}};
  f.done = Either(form, Menu(kMainRow));
  f.leave = {Do("quit", Menu(kMainRow), Choose('q'))};
  f.after = f.before;
  f.after["user.dat"] = Padded("Writer Wendy", 30) + std::string(166, '\0');  // fields never visited stay zero
  return f;
}

Flow AddRecipient() {
  Flow f{"add a recipient", BaseFiles(), {Do("choose Recipients", Menu(kMainRow), Choose('r'))}, {}, {},
         Menu(kRecipientsRow), QuitFrom(Menu(kRecipientsRow)), {}};
  f.action = {Do("choose Add Recipient", Menu(kRecipientsRow), Choose('a')),
              Do("type a name and a street and save", Shows(" Enter Recipients Data - Press F1"),
                 Typed("Dunn Dora") + std::vector<Key>{kEnter} + Typed("4 Elm St") + std::vector<Key>{kF1})};
  f.after = f.before;
  f.after["recip.dat"] += Person("Dunn Dora", "4 Elm St");
  f.after["recip.idx"] += Padded("Dunn Dora", 30);
  return SavedFromTheForm(f, " Enter Recipients Data - Press F1", "4 Elm St");
}

Flow EditRecipient() {
  Flow f{"edit a recipient", BaseFiles(), {Do("choose Recipients", Menu(kMainRow), Choose('r'))}, {}, {},
         Menu(kRecipientsRow), QuitFrom(Menu(kRecipientsRow)), {}};
  f.action = {Do("choose Edit Recipient", Menu(kRecipientsRow), Choose('e')),
              Pick("pick Baker Ben", "Select Recipient to EDIT", kNames, {"Baker Ben"}, false),
              Do("lengthen the name and save", Shows(" Edit Recipients Data - Press F1"),
                 Retyped("Baker Benjamin", 30) + std::vector<Key>{kF1})};
  f.after = f.before;
  f.after["recip.dat"].replace(196, 30, Padded("Baker Benjamin", 30));
  f.after["recip.idx"].replace(30, 30, Padded("Baker Benjamin", 30));
  return SavedFromTheForm(f, " Edit Recipients Data - Press F1", "Baker Benjamin");
}

Flow DeleteRecipients(const std::vector<std::string>& tagged) {
  Flow f{tagged.size() == kNames.size() ? "delete every recipient" : "delete a recipient", BaseFiles(),
         {Do("choose Recipients", Menu(kMainRow), Choose('r'))}, {}, {}, Menu(kRecipientsRow),
         QuitFrom(Menu(kRecipientsRow)), {}};
  f.action = {Do("choose Delete Recipient", Menu(kRecipientsRow), Choose('d')),
              Pick("tag and delete", "TAG Recipients To DELETE", kNames, tagged, true)};
  // With nobody left the list is not shown again.
  f.retry = f.action;
  f.retry[1].skip = Menu(kRecipientsRow);
  f.after = f.before;
  f.after.erase("recip.dat");
  f.after.erase("recip.idx");
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (std::find(tagged.begin(), tagged.end(), kNames[i]) != tagged.end()) continue;
    f.after["recip.dat"] += f.before["recip.dat"].substr(i * 196, 196);
    f.after["recip.idx"] += f.before["recip.idx"].substr(i * 30, 30);
  }
  return f;
}

// A failed save of the text leaves the editor open with the text as it
// was, and the user presses F1 again (`typed`, on screen, tells that the
// text is still there); a failed save of the index record does the same in
// the description form (`described`); after any other failure the flow
// starts over.
Flow SavedFromTheEditor(Flow f, const std::string& typed, const std::string& described) {
  const Predicate editor = Shows("ESC = Abort  F1 = Save");
  // A failed write of the index record brings the description form back
  // with what was typed: F1 there tries again.
  const Predicate description = Shows("Description for this Form Letter - Press F1");
  const Predicate open = Either(editor, description);
  f.done = Either(open, Menu(kLettersRow));
  f.retry = f.action;
  for (std::size_t i = 0; i + 2 < f.retry.size(); ++i) f.retry[i].skip = open;
  Step& describe = f.retry[f.retry.size() - 2];
  describe.skip = editor;
  describe.keys = [described, first = describe.keys](const Screen& s) {
    return s.find(described) != 0 ? std::vector<Key>{kF1} : first(s);
  };
  Step& save = f.retry.back();
  save.skip = Menu(kLettersRow);
  save.keys = [typed, first = save.keys](const Screen& s) {
    return s.find(typed) != 0 ? std::vector<Key>{kF1} : first(s);
  };
  return f;
}

Flow AddLetter() {
  Flow f{"add a letter", BaseFiles(), {Do("choose Letters", Menu(kMainRow), Choose('l'))}, {}, {},
         Menu(kLettersRow), QuitFrom(Menu(kLettersRow)), {}};
  f.action = {Do("choose Add Letter", Menu(kLettersRow), Choose('a')),
              Do("describe it", Shows(" Enter Description for this Form Letter"),
                 Typed("Letter Four") + std::vector<Key>{kEnter}),
              Do("type a line and save", Shows("ESC = Abort  F1 = Save"), Typed("Hello.") + std::vector<Key>{kF1})};
  f.after = f.before;
  f.after["letter.idx"] += LetterRecord("Letter Four", "4.frm");
  f.after["4.frm"] = "";  // the letterhead and the typed line: taken from the clean run, checked below
  return SavedFromTheEditor(f, "Hello.", "Letter Four");
}

Flow EditLetter(bool description) {
  Flow f{description ? "edit a description" : "save a letter", BaseFiles(),
         {Do("choose Letters", Menu(kMainRow), Choose('l'))}, {}, {}, Menu(kLettersRow), QuitFrom(Menu(kLettersRow)),
         {}};
  f.action = {Do("choose Edit Letter", Menu(kLettersRow), Choose('e')),
              Pick("pick Letter Two", "Select Letter To Edit", kLetters, {"Letter Two"}, false),
              description ? Do("lengthen the description", Shows("  Edit Description for this Form Letter"),
                               Retyped("Letter Two revised", 50) + std::vector<Key>{kEnter})
                          : Do("keep the description", Shows("  Edit Description for this Form Letter"),
                               std::vector<Key>{kEnter}),
              description ? Do("save the text", Shows("ESC = Abort  F1 = Save"), std::vector<Key>{kF1})
                          : Do("type at the start and save", Shows("ESC = Abort  F1 = Save"),
                               std::vector<Key>{kCtrlHome} + Typed("New ") + std::vector<Key>{kF1})};
  f.after = f.before;
  if (description) f.after["letter.idx"].replace(62, 50, Padded("Letter Two revised", 50));
  f.after["2.frm"] = "";  // the editor's saved form: taken from the clean run, checked below
  f.fileByFile = true;
  return SavedFromTheEditor(f, description ? "ESC = Abort" : "New ", description ? "Letter Two revised" : "");
}

Flow DeleteLetters(const std::vector<std::string>& tagged) {
  Flow f{tagged.size() == kLetters.size() ? "delete every letter" : "delete a letter", BaseFiles(),
         {Do("choose Letters", Menu(kMainRow), Choose('l'))}, {}, {}, Menu(kLettersRow), QuitFrom(Menu(kLettersRow)),
         {}};
  f.action = {Do("choose Delete Letter", Menu(kLettersRow), Choose('d')),
              Pick("tag and delete", "TAG Letters To DELETE", kLetters, tagged, true)};
  f.retry = f.action;
  f.retry[1].skip = Menu(kLettersRow);
  f.after = f.before;
  f.after["letter.idx"].clear();
  for (std::size_t i = 1; i <= kLetters.size(); ++i) f.after.erase(std::to_string(i) + ".frm");
  int kept = 0;
  for (std::size_t i = 0; i < kLetters.size(); ++i) {
    if (std::find(tagged.begin(), tagged.end(), kLetters[i]) != tagged.end()) continue;
    const std::string file = std::to_string(++kept) + ".frm";
    f.after["letter.idx"] += LetterRecord(kLetters[i], file);
    f.after[file] = LetterText(static_cast<int>(i + 1));
  }
  return f;
}

// A failure part-way brings the program back to where the flow started:
// the steps the flow did not reach are then not needed.
Flow EndingEarly(Flow f) {
  for (std::vector<Step>* steps : {&f.action, &f.retry})
    for (std::size_t i = 1; i < steps->size(); ++i)
      if (!(*steps)[i].skip) (*steps)[i].skip = f.done;
  return f;
}

// The address file an import reads, outside the data directory.
char importDir[] = "/tmp/penwright-campaign-import-XXXXXX";  // a plain array: still named at exit

std::string ImportSource() {
  static const std::string path = [] {
    if (::mkdtemp(importDir) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(importDir, ec);
    });
    const std::string file = std::string(importDir) + "/people.csv";
    std::ofstream(file) << "Last name,First name,Street\r\nDunn,Dora,4 Elm St\r\nEvans,Eve,5 Oak St\r\n";
    return file;
  }();
  return path;
}

Flow Import() {
  Flow f{"import recipients", BaseFiles(), {}, {}, {}, {}, {}, {}};
  f.command = [](std::ostream& err) {
    ImportOptions options;
    options.files = {ImportSource()};
    std::ostringstream out;
    return ImportCommand(options, out, err);
  };
  f.after = f.before;
  f.after["recip.dat"] += Person("Dunn Dora", "4 Elm St") + Person("Evans Eve", "5 Oak St");
  f.after["recip.idx"] += Padded("Dunn Dora", 30) + Padded("Evans Eve", 30);
  return f;
}

std::vector<Flow> AllFlows() {
  std::vector<Flow> flows = {SaveSender(),      FirstStart(),         AddRecipient(),      EditRecipient(),
          AddLetter(),       EditLetter(false),    EditLetter(true),    DeleteRecipients({"Baker Ben"}),
          DeleteRecipients(kNames), DeleteLetters({"Letter One"}), DeleteLetters(kLetters), Import()};
  for (Flow& f : flows) f = EndingEarly(std::move(f));
  return flows;
}

// --- Running and checking -------------------------------------------------

std::vector<Step> Concat(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Step Mark(std::string what, Predicate ready, std::function<void()> action) {
  return Step{std::move(what), std::move(ready), nullptr, std::move(action), nullptr};
}

// A start on what is on disk, then Quit (ESC in the personal-data form
// when there is no sender, which ends the program as well).
RunResult Restart() {
  const Predicate form = Shows(" Enter Your Personal Data");
  return RunProgram({Step{"quit", Either(Menu(kMainRow), form),
                          [form](const Screen& s) { return form(s) ? std::vector<Key>{kEsc} : Choose('q'); }, nullptr,
                          nullptr}});
}

bool IsDataFile(const std::string& name) {
  return name == "user.dat" || name == "recip.dat" || name == "recip.idx" || name == "letter.idx" ||
         (name.size() > 4 && name.compare(name.size() - 4, 4, ".frm") == 0);
}

// What every data directory must be after a start, whatever happened before.
std::string StructureFaults(const Files& files) {
  std::string faults;
  auto get = [&](const std::string& name) {
    auto it = files.find(name);
    return it == files.end() ? std::string() : it->second;
  };
  for (const auto& [name, bytes] : files)
    if (!IsDataFile(name)) faults += "a file that is not data: " + name + "\n";
  const std::string dat = get("recip.dat"), idx = get("recip.idx"), letters = get("letter.idx");
  if (dat.size() % 196 != 0) faults += "recip.dat holds a partial record\n";
  if (idx.size() != dat.size() / 196 * 30) faults += "recip.idx and recip.dat differ in count\n";
  for (std::size_t r = 0; r * 196 < dat.size() && (r + 1) * 30 <= idx.size(); ++r)
    if (dat.compare(r * 196, 30, idx, r * 30, 30) != 0) faults += "recip.idx disagrees at " + std::to_string(r + 1) + "\n";
  if (letters.size() % 62 != 0) faults += "letter.idx holds a partial record\n";
  std::set<std::string> named;
  for (std::size_t r = 0; (r + 1) * 62 <= letters.size(); ++r) {
    std::string file = letters.substr(r * 62 + 50, 12);
    file.erase(file.find_last_not_of(' ') + 1);
    named.insert(file);
    if (file != std::to_string(r + 1) + ".frm") faults += "letter " + std::to_string(r + 1) + " names " + file + "\n";
    if (!files.count(file)) faults += "letter " + std::to_string(r + 1) + " has no file\n";
  }
  for (const auto& [name, bytes] : files)
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".frm") == 0 && !named.count(name))
      faults += name + " belongs to no letter\n";
  return faults;
}

// The directory after a start is the old one or the new one: whole, or for
// a two-file save each file on its own.
bool OldOrNew(const Flow& flow, const Files& now) {
  if (now == flow.before || now == flow.after) return true;
  if (!flow.fileByFile) return false;
  std::set<std::string> names;
  for (const Files* f : {&flow.before, &flow.after, &now})
    for (const auto& entry : *f) names.insert(entry.first);
  for (const std::string& name : names) {
    auto in = [&](const Files& f) {
      auto it = f.find(name);
      auto here = now.find(name);
      return (it == f.end()) == (here == now.end()) && (it == f.end() || it->second == here->second);
    };
    if (!in(flow.before) && !in(flow.after)) return false;
  }
  return true;
}

// Runs the flow clean: its calls, and the directory after it.
std::vector<FileCall> CleanRun(Flow& flow) {
  DataDir dir;
  dir.restore(flow.before);
  FaultHook hook;
  if (flow.command) {
    std::ostringstream err;
    hook.arm({});
    EXPECT_EQ(RunCommand([&] { return flow.command(err); }, &hook).status, 0) << flow.name << ": " << err.str();
    EXPECT_EQ(dir.files(), flow.after) << flow.name << ":\n" << Describe(dir.files());
    return hook.calls();
  }
  const RunResult run = RunProgram(
      Concat({flow.reach, {Mark("count", flow.action[0].ready, [&] { hook.arm({}); })}, flow.action,
              {Mark("stop counting", flow.done, [&] { hook.disarm(); })}, flow.leave}),
      &hook);
  EXPECT_TRUE(run.ended) << flow.name << ": the clean run did not end\n" << run.screen;
  EXPECT_TRUE(run.boxes.empty()) << flow.name << ": " << (run.boxes.empty() ? "" : run.boxes[0]);
  const Files after = dir.files();
  // The text of a letter is the editor's: it must hold what was typed and
  // becomes the expectation for the faulted runs.
  for (auto& [name, bytes] : flow.after)
    if (bytes.empty() && name.size() > 4 && name.compare(name.size() - 4, 4, ".frm") == 0 && after.count(name))
      bytes = after.at(name);
  EXPECT_EQ(after, flow.after) << flow.name << ":\n" << Describe(after);
  return hook.calls();
}

std::string CallText(const std::vector<FileCall>& calls, int k) {
  const FileCall& c = calls[static_cast<std::size_t>(k - 1)];
  return std::string(platform::FileOpName(c.op)) + " " + c.path;
}

class EveryFlow : public ::testing::TestWithParam<int> {
 protected:
  Flow flow = AllFlows()[static_cast<std::size_t>(GetParam())];
};

std::string FlowName(const ::testing::TestParamInfo<int>& info) {
  std::string name = AllFlows()[static_cast<std::size_t>(info.param)].name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

TEST_P(EveryFlow, AKillAtEveryFileCallLosesNothing) {
  const std::vector<FileCall> calls = CleanRun(flow);
  ASSERT_FALSE(calls.empty()) << flow.name;
  for (int k = 1; k <= static_cast<int>(calls.size()); ++k) {
    DataDir dir;
    dir.restore(flow.before);
    FaultHook hook;
    if (flow.command) {
      std::ostringstream err;
      hook.arm({Fault::Mode::Kill, k, 0});
      ASSERT_TRUE(RunCommand([&] { return flow.command(err); }, &hook).killed) << flow.name << ", kill at " << k;
    } else {
      const RunResult run = RunProgram(
          Concat({flow.reach, {Mark("arm", flow.action[0].ready, [&] { hook.arm({Fault::Mode::Kill, k, 0}); })},
                  flow.action, flow.leave}),
          &hook);
      ASSERT_TRUE(run.killed) << flow.name << ", kill at " << CallText(calls, k) << ": not reached\n" << run.screen;
    }
    const RunResult restart = Restart();
    ASSERT_TRUE(restart.ended) << flow.name << ", kill at " << CallText(calls, k) << ": no clean restart\n"
                               << restart.screen;
    const Files now = dir.files();
    EXPECT_EQ(StructureFaults(now), "") << flow.name << ", kill at " << CallText(calls, k);
    EXPECT_TRUE(OldOrNew(flow, now)) << flow.name << ", kill at " << CallText(calls, k) << ":\n" << Describe(now);
  }
  std::cout << "[ kill points ] " << flow.name << ": " << calls.size() << "\n";
}

// One faulted attempt and, when the user was told it failed, the next one
// with the fault gone; then the end of the program.
struct Attempt {
  bool ended = false;  // the program went on to its end
  bool fired = false;
  Files first;         // the directory as the faulted attempt left it
  std::vector<std::string> messages;  // what the user was told
  std::string screen;
};

Attempt OnTheScreen(const Flow& flow, const DataDir& dir, Fault fault) {
  Attempt a;
  FaultHook hook;
  RunResult run;
  // The user tries again only after being told that the attempt failed.
  bool told = false;
  std::vector<Step> retry = flow.retry.empty() ? flow.action : flow.retry;
  for (Step& step : retry) {
    step.ready = [&told, ready = step.ready](const Screen& s) { return told && ready(s); };
    step.skip = [&told, skip = step.skip](const Screen& s) { return !told || (skip && skip(s)); };
  }
  RunProgramInto(Concat({flow.reach, {Mark("arm", flow.action[0].ready, [&] { hook.arm(fault); })}, flow.action,
                         {Mark("the fault is gone", flow.done,
                               [&] {
                                 hook.disarm();
                                 a.first = dir.files();
                                 told = !run.boxes.empty();
                               })},
                         retry, flow.leave}),
                 &hook, run);
  a.ended = run.ended;
  a.fired = hook.fired();
  a.messages = run.boxes;
  a.screen = run.screen;
  return a;
}

Attempt AsACommand(const Flow& flow, const DataDir& dir, Fault fault) {
  Attempt a;
  FaultHook hook;
  std::ostringstream err;
  hook.arm(fault);
  const CommandResult first = RunCommand([&] { return flow.command(err); }, &hook);
  a.fired = hook.fired();
  a.first = dir.files();
  std::istringstream lines(err.str());
  for (std::string line; std::getline(lines, line);) a.messages.push_back(line);
  a.screen = err.str();
  a.ended = !first.killed && (first.status == 0 || RunCommand([&] { return flow.command(err); }, nullptr).status == 0);
  if (first.status != 0 && a.messages.empty()) a.messages.push_back("(exit status without a message)");
  return a;
}

// Tells which file (by its own name, not a temporary's) and why.
bool SaysWhichFileAndWhy(const std::vector<std::string>& messages, int error) {
  for (const std::string& m : messages) {
    if (m.find(std::strerror(error)) == std::string::npos) continue;
    for (const char* lead : {"File error: ", "penwright: "})
      if (m.rfind(lead, 0) == 0 && m.size() > std::strlen(lead) && m[std::strlen(lead)] != '.') return true;
  }
  return false;
}

TEST_P(EveryFlow, AnErrorAtEveryFileCallIsToldAndTheNextAttemptSucceeds) {
  const std::vector<FileCall> calls = CleanRun(flow);
  ASSERT_FALSE(calls.empty()) << flow.name;
  int injected = 0;
  for (Fault::Mode mode : {Fault::Mode::FailOnce, Fault::Mode::FailFromThen})
    for (int error : {ENOSPC, EIO, EACCES})
      for (int k = 1; k <= static_cast<int>(calls.size()); ++k) {
        const std::string what = flow.name + ", " + std::strerror(error) + " at " + CallText(calls, k) +
                                 (mode == Fault::Mode::FailOnce ? " once" : " from then on");
        DataDir dir;
        dir.restore(flow.before);
        const Attempt attempt =
            flow.command ? AsACommand(flow, dir, {mode, k, error}) : OnTheScreen(flow, dir, {mode, k, error});
        ++injected;
        ASSERT_TRUE(attempt.ended) << what << ": the program did not go on\n" << attempt.screen;
        ASSERT_TRUE(attempt.fired) << what;

        // What the first attempt left, as the next start finds it.
        const Files left = [&] {
          DataDir again;
          again.restore(attempt.first);
          EXPECT_TRUE(Restart().ended) << what;
          return again.files();
        }();
        EXPECT_EQ(StructureFaults(left), "") << what;
        EXPECT_TRUE(left == flow.before || left == flow.after) << what << ":\n" << Describe(left);
        if (left != flow.after) {
          EXPECT_TRUE(SaysWhichFileAndWhy(attempt.messages, error))
              << what << ": the attempt did not save and the user was not told which file and why";
        }

        EXPECT_TRUE(Restart().ended) << what;
        const Files now = dir.files();
        EXPECT_EQ(StructureFaults(now), "") << what;
        EXPECT_EQ(now, flow.after) << what << ": the next attempt did not save\n" << Describe(now);
      }
  std::cout << "[ injected errors ] " << flow.name << ": " << injected << "\n";
}

INSTANTIATE_TEST_SUITE_P(Flows, EveryFlow, ::testing::Range(0, static_cast<int>(AllFlows().size())), FlowName);

}  // namespace
