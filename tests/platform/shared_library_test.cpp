// A library opened at its first use: its functions are found and called,
// and a library that is not there, or lacks a function, is named in the
// problem instead.
#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace platform {
namespace {

using Strlen = std::size_t (*)(const char*);

TEST(SharedLibrary, AFoundFunctionIsTheLibrarysOwn) {
  SharedLibrary c("libc.so.6", "the C library");
  Strlen length = nullptr;
  c.find("strlen", length);
  ASSERT_EQ(c.problem(), "");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("seven c"), 7u);
}

TEST(SharedLibrary, AMissingLibraryOrFunctionIsNamed) {
  SharedLibrary absent("libpenwright-absent.so.9", "the absent library");
  Strlen length = &std::char_traits<char>::length;  // pointing somewhere before
  absent.find("strlen", length);
  EXPECT_EQ(length, nullptr);
  EXPECT_EQ(absent.problem().rfind("the absent library cannot be loaded (libpenwright-absent.so.9: ", 0), 0u)
      << absent.problem();

  // The first missing function is the one named; nothing found after it counts.
  SharedLibrary c("libc.so.6", "the C library");
  Strlen missing = nullptr, after = nullptr;
  c.find("penwright_no_such_function", missing);
  c.find("strlen", after);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(after, nullptr);
  EXPECT_EQ(c.problem(), "the C library cannot be loaded (libc.so.6 has no penwright_no_such_function)");
}

}  // namespace
}  // namespace platform
