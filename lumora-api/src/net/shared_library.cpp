#include "lumora/api/net/shared_library.hpp"

#include <dlfcn.h>

#include <cstdio>

namespace lumora::net {

namespace {

// The loader's message for the last failure on this thread.
const char* loader_message() {
  const char* message = ::dlerror();
  return message != nullptr ? message : "no message from the loader";
}

}  // namespace

void* load_library(const char* file) {
  void* library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) std::fprintf(stderr, "cannot load %s: %s\n", file, loader_message());
  return library;
}

void* find_function(void* library, const char* file, const char* name) {
  (void)::dlerror();  // a function may be null on its own: only a message counts
  void* function = ::dlsym(library, name);
  if (function == nullptr) {
    std::fprintf(stderr, "cannot load %s from %s: %s\n", name, file, loader_message());
  }
  return function;
}

}  // namespace lumora::net
