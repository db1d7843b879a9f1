#pragma once

// Runs a task on the network runtime from a test and waits, within a bound, for its value. For
// test programs that link lumora-api.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "lumora/api/net/runtime.hpp"

namespace lumora::testing {

inline constexpr std::chrono::seconds task_bound{20};

// The task's value; none, with a test failure, when it ran past the bound or ended abnormally.
template <typename T>
std::optional<T> run_task(net::Task<T> task) {
  auto handle = net::network_runtime().spawn(std::move(task));
  auto outcome = handle.wait_for(task_bound);
  if (!outcome) {
    ADD_FAILURE() << "the task did not end in time";
    return std::nullopt;
  }
  if (!outcome->has_value()) {
    ADD_FAILURE() << outcome->error().message;
    return std::nullopt;
  }
  return std::move(**outcome);
}

}  // namespace lumora::testing
