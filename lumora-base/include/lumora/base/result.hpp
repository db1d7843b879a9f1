/*
 * Carries the outcome of an operation as one return value that callers test before they read. An
 * error is wrapped by fail() in a Failure, which converts to whatever Result the function returns,
 * while a plain value converts directly. The general template keeps either alternative in a
 * variant; the void specialisation has no value to keep, so it pairs a flag with an error.
 */
#pragma once

// Result<T>: a value or an error, named like std::expected (which GCC 12 lacks in C++20).
// Errors go in through fail(error): `return fail(Error{...});`.

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace lumora {

// The failure of an operation whose callers only need a text that is safe to show.
struct Error {
  std::string message;
  bool operator==(const Error&) const = default;
};

template <typename E>
struct Failure {
  E error;
};

// Decaying F makes the Failure own its error, copied from an lvalue or moved from an rvalue, so it
// never refers to a local of the returning function.
template <typename E>
Failure<std::decay_t<E>> fail(E&& error) {
  return {std::forward<E>(error)};
}

template <typename T, typename E = Error>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit
  // F need not be E: fail(download_error::Status{404}) converts into a Result whose E is the
  // DownloadError variant.
  template <typename F>
  requires std::is_constructible_v<E, F&&> Result(
      Failure<F> failure)  // NOLINT: implicit, as std::unexpected
      : state_(std::in_place_index<1>, E(std::move(failure.error))) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return checked_value(); }
  // The const_cast only lets the const overloads share checked_value(), which modifies nothing;
  // the reference returned is const again.
  const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
  T&& value() && { return std::move(checked_value()); }
  T& operator*() & { return checked_value(); }
  const T& operator*() const& { return const_cast<Result*>(this)->checked_value(); }
  T&& operator*() && { return std::move(checked_value()); }
  T* operator->() { return &checked_value(); }
  const T* operator->() const { return &const_cast<Result*>(this)->checked_value(); }

  const E& error() const& {
    assert(!has_value());
    return std::get<1>(state_);
  }
  E&& error() && {
    assert(!has_value());
    return std::get<1>(std::move(state_));
  }

  template <typename U>
  T value_or(U&& fallback) const& {
    return has_value() ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback));
  }
  template <typename U>
  T value_or(U&& fallback) && {
    return has_value() ? std::get<0>(std::move(state_)) : static_cast<T>(std::forward<U>(fallback));
  }

  bool operator==(const Result&) const = default;

 private:
  // Precondition: has_value(). With NDEBUG the assert is gone and std::get throws
  // std::bad_variant_access instead.
  T& checked_value() {
    assert(has_value());
    return std::get<0>(state_);
  }

  // Read by index, not by type, so T and E may be the same type.
  std::variant<T, E> state_;
};

// Result<void>: success carries nothing.
template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  template <typename F>
  requires std::is_constructible_v<E, F&&> Result(
      Failure<F> failure)  // NOLINT: implicit, as std::unexpected
      : failed_(true), error_(std::move(failure.error)) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  void operator*() const {}

  const E& error() const& {
    assert(failed_);
    return error_;
  }
  E&& error() && {
    assert(failed_);
    return std::move(error_);
  }

  bool operator==(const Result&) const = default;

 private:
  bool failed_ = false;
  // Default-constructed on success, so E must be default-constructible and two successes compare
  // equal when their default errors do.
  E error_{};
};

}  // namespace lumora
