/*
 * Loads a library at run time and keeps a failed open or lookup as text instead of throwing it.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

SharedLibrary::SharedLibrary(const char* soname, const char* what) : soname_(soname), what_(what) {
  handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) fail(::dlerror());
}

void* SharedLibrary::symbol(const char* name) {
  // After one failure, later lookups return null untried, so problem_ keeps the first cause.
  if (handle_ == nullptr || !problem_.empty()) return nullptr;
  void* found = ::dlsym(handle_, name);
  if (found == nullptr) fail((soname_ + " has no " + name).c_str());
  return found;
}

void SharedLibrary::fail(const char* why) {
  problem_ = what_ + " cannot be loaded (" + (why != nullptr ? why : soname_) + ")";
}

}  // namespace platform
