// A deletion whose journal could not be finished: every write waits for it,
// so that no record written meanwhile can be undone when it is replayed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/keycodes.h"
#include "tests/reliability/campaign.h"
#include "tests/support/records.h"

namespace {

using namespace campaign;
using platform::Key;
using testing_support::Padded;

// Data records sit back to back with no separator, so the width of 196 is part of what the file
// comparisons below check.
std::string Person(const std::string& name) { return Padded(name, 196); }

constexpr char kMainRow[] = " Recipients      Letters         Process         User            Quit           ";
constexpr char kRecipientsRow[] =
    " Add Recipient      Edit Recipient       Delete Recipient      Main             ";
constexpr char kLettersRow[] = " Add Letter          Edit Letter         Delete Letter       Main               ";

// Row 1 must equal the whole menu line, trailing blanks included, and the 14 characters at row 12,
// column 33 must be the version text. The lambda keeps only the pointer, so row has to outlive the
// steps; the constants above do.
std::function<bool(const Screen&)> Menu(const char* row) {
  return [row](const Screen& s) { return s.row(1) == row && s.text(12, 33, 14) == "PENWRIGHT V1.1"; };
}
// A find result of 0 counts as not on the screen. The text is captured by value, so a temporary
// may be passed.
std::function<bool(const Screen&)> Shows(const std::string& text) {
  return [text](const Screen& s) { return s.find(text) != 0; };
}

const Key kEnter = K(platform::scan::Enter, 13);
const Key kF1 = K(platform::scan::F1, 0);
const Key kDown = K(platform::scan::Down, 0);
const Key kSpace = K(platform::scan::Space, 32);
const Key kYes = K(21, 'y');  // the Y key of the US layout: the deletion's question

std::vector<Key> Choose(char hot) { return Typed(std::string(1, hot)) + std::vector<Key>{kEnter}; }

// The keys are copied into the step and sent whatever the screen holds; ready alone looks at the
// screen.
Step Do(std::string what, std::function<bool(const Screen&)> ready, std::vector<Key> keys,
        std::function<void()> onStart = nullptr) {
  return Step{std::move(what), std::move(ready), [keys](const Screen&) { return keys; }, std::move(onStart), nullptr};
}

// recip.dat and recip.idx list the same three people in the same order, in records of 196 and 30
// bytes, so a half-applied deletion would show as a mismatch between them.
void WriteFixture(const DataDir& dir) {
  dir.write("user.dat", Person("Writer Wendy"));
  dir.write("recip.dat", Person("Adams Amy") + Person("Baker Ben") + Person("Clark Cleo"));
  dir.write("recip.idx", Padded("Adams Amy", 30) + Padded("Baker Ben", 30) + Padded("Clark Cleo", 30));
  dir.write("letter.idx", Padded("Letter One", 50) + Padded("1.frm", 12));
  dir.write("1.frm", "One.\r\n\r\n\x1A");
}

// The writes a user tries while the deletion is pending; each must be
// refused with the journal named, before any form opens. A print run waits
// too: half-applied files could give a letter another recipient's data.
std::vector<Step> TriedWrites() {
  // Six of these steps are refused: three on recipients, two on letters and the print run. The
  // others only navigate. The list starts and ends at the Recipients menu, so callers can append
  // their own steps to it.
  return {Do("try to add a recipient", Menu(kRecipientsRow), Choose('a')),
          Do("try to edit one", Menu(kRecipientsRow), Choose('e')),
          Do("try to delete one", Menu(kRecipientsRow), Choose('d')),
          Do("to the letters", Menu(kRecipientsRow), Choose('m')),
          Do("", Menu(kMainRow), Choose('l')),
          Do("try to add a letter", Menu(kLettersRow), Choose('a')),
          Do("try to edit one", Menu(kLettersRow), Choose('e')),
          Do("back", Menu(kLettersRow), Choose('m')),
          Do("to the print run", Menu(kMainRow), Choose('p')),
          Do("try to print", [](const Screen& s) { return s.row(1).rfind(" Print Letters", 0) == 0; }, Choose('p')),
          Do("", Menu(kMainRow), Choose('r'))};
}

TEST(PendingDeletion, BlocksEveryWriteUntilFinishedAndThenNothingIsLost) {
  DataDir dir;
  WriteFixture(dir);
  FaultHook hook;
  // Every rename onto recip.dat fails: the deletion is committed but cannot
  // put its scratch files in place.
  int renameAt = 0;
  {
    // A dry run on an identical fixture finds which file call is the rename to break. The fixtures
    // and keys must stay the same in both runs, or the call number would point at another
    // operation.
    FaultHook counter;
    DataDir dry;
    WriteFixture(dry);
    // Armed with no fault at the same step as the real run arms its hook, so both number their
    // calls from the same point.
    RunProgram({Do("", Menu(kMainRow), Choose('r')),
                Do("", Menu(kRecipientsRow), Choose('d'), [&] { counter.arm({}); }),
                Do("", Shows("TAG Recipients To DELETE"), {kDown, kSpace, kEnter, kYes}),
                Do("", Menu(kRecipientsRow), Choose('m')), Do("", Menu(kMainRow), Choose('q'))},
               &counter);
    // Call numbers start at 1 and 0 means not found yet: a match at index 4 gives renameAt 5 and
    // ends the loop.
    for (std::size_t i = 0; i < counter.calls().size() && renameAt == 0; ++i)
      if (counter.calls()[i].op == platform::FileOp::Rename && counter.calls()[i].path == "recip.dat")
        renameAt = static_cast<int>(i + 1);
    ASSERT_GT(renameAt, 0);
  }
  // Down and Space tag the second name, Baker Ben; Enter and y confirm. The fault stays armed
  // until the step that adds Dunn Dora.
  std::vector<Step> steps = {
      Do("recipients", Menu(kMainRow), Choose('r')),
      Do("delete Baker Ben", Menu(kRecipientsRow), Choose('d'),
         [&] { hook.arm({Fault::Mode::FailFromThen, renameAt, EIO}); }),
      Do("", Shows("TAG Recipients To DELETE"), {kDown, kSpace, kEnter, kYes})};
  std::size_t boxesBeforeTries = 0;
  RunResult run;
  // Sends no keys. It notes how many boxes the deletion itself raised, so the checks below start
  // at the first refused try.
  steps.push_back(Do("", Menu(kRecipientsRow), {}, [&] { boxesBeforeTries = run.boxes.size(); }));
  for (const Step& s : TriedWrites()) steps.push_back(s);
  steps.push_back(Do("the disk is well again: add Dunn Dora", Menu(kRecipientsRow), Choose('a'), [&] { hook.disarm(); }));
  steps.push_back(Do("", Shows(" Enter Recipients Data"), Typed("Dunn Dora") + std::vector<Key>{kF1}));
  steps.push_back(Do("", Menu(kRecipientsRow), Choose('m')));
  steps.push_back(Do("", Menu(kMainRow), Choose('q')));
  // The result is filled in place because the step above reads run.boxes while the program is
  // still running.
  RunProgramInto(steps, &hook, run);

  ASSERT_TRUE(run.ended) << run.screen;
  // Guards the indexing below; boxes after the six are allowed.
  ASSERT_GE(run.boxes.size(), boxesBeforeTries + 6);
  for (std::size_t i = boxesBeforeTries; i < boxesBeforeTries + 6; ++i) {
    EXPECT_EQ(run.boxes[i].rfind("File error: temp.jnl", 0), 0u) << run.boxes[i];
    EXPECT_NE(run.boxes[i].find(std::strerror(EIO)), std::string::npos) << run.boxes[i];
  }
  const Files files = dir.files();
  // Baker Ben is gone and Dunn Dora is kept, so the deletion was finished before the new record
  // was written.
  EXPECT_EQ(files.at("recip.dat"), Person("Adams Amy") + Person("Clark Cleo") + Person("Dunn Dora"));
  EXPECT_EQ(files.at("recip.idx"), Padded("Adams Amy", 30) + Padded("Clark Cleo", 30) + Padded("Dunn Dora", 30));
  EXPECT_EQ(files.count("temp.jnl") + files.count("temp.dat") + files.count("temp.idx"), 0u) << Describe(files);
}

TEST(PendingDeletion, AJournalNotOfOursBlocksWritesAndIsLeftAlone) {
  DataDir dir;
  WriteFixture(dir);
  dir.write("temp.jnl", "not a journal");
  const Files before = dir.files();
  std::vector<Step> steps = {Do("recipients", Menu(kMainRow), Choose('r'))};
  for (const Step& s : TriedWrites()) steps.push_back(s);
  steps.push_back(Do("", Menu(kRecipientsRow), Choose('m')));
  steps.push_back(Do("", Menu(kMainRow), Choose('q')));
  const RunResult run = RunProgram(steps);
  ASSERT_TRUE(run.ended) << run.screen;
  // Exactly six here, as no deletion ran that could raise a box of its own.
  ASSERT_EQ(run.boxes.size(), 6u);
  for (const std::string& box : run.boxes) EXPECT_EQ(box.rfind("File error: temp.jnl", 0), 0u) << box;
  // The comparison includes temp.jnl, so the foreign journal must be neither removed nor
  // rewritten.
  EXPECT_EQ(dir.files(), before);
}

}  // namespace
