#include "lumora/api/net/shared_library.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace lumora::net {
namespace {

using Function = void (*)();

struct MissingPiece {
  const char* what;
  const char* library;   // a file the loader finds, or one it does not
  const char* function;  // null: the library itself is what is missing
};

// The loader's own message for the same failure, asked of it directly.
std::string loader_message(const MissingPiece& piece) {
  void* library = ::dlopen(piece.library, RTLD_NOW | RTLD_LOCAL);
  if (piece.function != nullptr && library != nullptr) {
    (void)::dlerror();
    (void)::dlsym(library, piece.function);
  }
  const char* message = ::dlerror();
  return message != nullptr ? message : "";
}

// What a library or a function that cannot be loaded leaves: one line on stderr that carries
// the loader's message, and nothing for the caller to use.
TEST(SharedLibrary, WhatCannotBeLoadedIsOneLineWithTheLoadersMessage) {
  const MissingPiece cases[] = {
      {"a missing library", "liblumora-no-such-library.so.7", nullptr},
      {"a missing function", "libc.so.6", "lumora_no_such_function"},
  };
  for (const MissingPiece& piece : cases) {
    SCOPED_TRACE(piece.what);
    const std::string expected = loader_message(piece);
    ASSERT_FALSE(expected.empty());
    ::testing::internal::CaptureStderr();
    void* library = load_library(piece.library);
    Function function = nullptr;
    const bool bound = library != nullptr && piece.function != nullptr &&
                       bind_function(library, piece.library, piece.function, function);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(library == nullptr, piece.function == nullptr);
    EXPECT_FALSE(bound);
    EXPECT_EQ(function, nullptr);
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
    // One line, ended.
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
  }
}

// A library and a function that are there load without a word.
TEST(SharedLibrary, WhatLoadsSaysNothing) {
  ::testing::internal::CaptureStderr();
  void* library = load_library("libc.so.6");
  Function function = nullptr;
  const bool bound = library != nullptr && bind_function(library, "libc.so.6", "getpid", function);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(bound);
  EXPECT_NE(function, nullptr);
}

}  // namespace
}  // namespace lumora::net
