#pragma once
// A system library opened when the program first needs it instead of at
// start-up (dlopen), for the large ones only some runs use: the print
// libraries, ICU. It stays open until the program ends.
#include <string>

namespace platform {

class SharedLibrary {
 public:
  // Opens `soname` as the dynamic loader finds it; `what` names it in the
  // problem ("the CUPS library").
  SharedLibrary(const char* soname, const char* what);

  // Points `slot` at the library's function `name`; once one is missing the
  // library counts as not loaded.
  template <class Function>
  void find(const char* name, Function& slot) {
    slot = reinterpret_cast<Function>(symbol(name));
  }

  // Empty once it is open with every function asked for, otherwise why not:
  // "the CUPS library cannot be loaded (libcups.so.2: cannot open ...)".
  const std::string& problem() const { return problem_; }

 private:
  void* symbol(const char* name);
  void fail(const char* why);

  std::string soname_, what_;
  void* handle_ = nullptr;
  std::string problem_;
};

}  // namespace platform
