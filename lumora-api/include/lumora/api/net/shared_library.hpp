#pragma once

// Libraries loaded at run time. Which thread loads which library is the rule of its one caller
// and lives beside it; this only loads, and says why a load failed: a library or a function
// that cannot be loaded is one line on stderr with the loader's own message, and the caller
// goes on without it.

namespace lumora::net {

// The library, keeping its names to itself, or null. Never closed: what it starts (threads, a
// bus connection, TLS state) lives as long as the process.
void* load_library(const char* file);

// The library's function of that name, or null.
void* find_function(void* library, const char* file, const char* name);

// Points `function` at the library's function of that name; false when it has none.
template <typename Function>
bool bind_function(void* library, const char* file, const char* name, Function& function) {
  function = reinterpret_cast<Function>(find_function(library, file, name));
  return function != nullptr;
}

}  // namespace lumora::net
