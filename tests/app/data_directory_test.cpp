// The choice of the data directory from its inputs, one row per source set
// or not set.
#include "app/commands/data_directory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ChoiceCase {
  const char* what;
  DataDirectoryInputs in;
  const char* path;  // nullptr: no directory
  // Not compared when path is nullptr, so the UserData in the "no home at all" row only fills the
  // field.
  DataDirectorySource source;
};

TEST(ChooseDataDirectory, TakesTheFirstSourceThatIsSet) {
  using enum DataDirectorySource;
  // The first four rows each drop the source that won the row before, so the next in order must
  // win: without option, "/e" is taken although "/x" and "/h" are still set. A new source needs
  // its row at its place in this order.
  const ChoiceCase cases[] = {
      {"-C wins", {.option = "d", .penwrightDir = "/e", .xdgDataHome = "/x", .home = "/h", .currentHoldsSender = true},
       "d", Option},
      {"then PENWRIGHT_DIR", {.penwrightDir = "/e", .xdgDataHome = "/x", .home = "/h", .currentHoldsSender = true},
       "/e", Environment},
      {"then a current directory with user.dat", {.xdgDataHome = "/x", .home = "/h", .currentHoldsSender = true}, ".",
       CurrentDirectory},
      {"then XDG_DATA_HOME", {.xdgDataHome = "/x", .home = "/h"}, "/x/penwright", UserData},
      {"a relative XDG_DATA_HOME counts as unset", {.xdgDataHome = "x", .home = "/h"}, "/h/.local/share/penwright",
       UserData},
      {"then HOME", {.home = "/h"}, "/h/.local/share/penwright", UserData},
      {"no home at all", {}, nullptr, UserData},
      {"user.dat here is enough without a home", {.currentHoldsSender = true}, ".", CurrentDirectory},
  };
  for (const ChoiceCase& c : cases) {
    // Fresh for each row, so a message left by an earlier one cannot satisfy the check below.
    std::string problem;
    const std::optional<DataDirectory> got = ChooseDataDirectory(c.in, problem);
    if (c.path == nullptr) {
      EXPECT_FALSE(got) << c.what;
      EXPECT_NE(problem.find("-C DIR or PENWRIGHT_DIR"), std::string::npos) << c.what << ": " << problem;
      continue;
    }
    // ASSERT rather than EXPECT, because the next lines dereference got; a failure here also skips
    // the remaining rows.
    ASSERT_TRUE(got) << c.what << ": " << problem;
    EXPECT_EQ(got->path, c.path) << c.what;
    EXPECT_EQ(got->source, c.source) << c.what;
  }
}

}  // namespace
