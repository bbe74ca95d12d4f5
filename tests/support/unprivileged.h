#pragma once
// Work that has to meet the permission bits as an ordinary user meets them.
// Root reads and writes whatever the bits say, so as root the work runs in a
// child process that first makes the current directory, and everything in
// it, the 'nobody' user's own and then gives up root for that user and its
// group; as anyone else it runs in this process as it is.
//
// The work hands back values only: the caller checks them, so every check
// stays in the test's own process.
//
//   const UnprivilegedRun run = RunAsUnprivilegedUser([] { return std::vector<std::string>{Save()}; });
//   if (!run.notPossible.empty()) GTEST_SKIP() << run.notPossible;
//   ASSERT_EQ(run.failed, "");
//   EXPECT_EQ(run.values, ...);
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct UnprivilegedRun {
  std::string notPossible{};          // why root could not become the unprivileged user
  std::string failed{};               // what went wrong when the work's values never came back
  std::vector<std::string> values{};  // what the work returned
};

UnprivilegedRun RunAsUnprivilegedUser(const std::function<std::vector<std::string>()>& work);

}  // namespace testing_support
