// The result of a backend operation: a value, or the error text the page shows.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace brimvale {

struct Error {
  std::string text;
};

// An operation that yields nothing but may fail. Empty text = success.
class Status {
 public:
  Status() = default;
  Status(Error e) : error_(std::move(e.text)) {}  // NOLINT: implicit on purpose, like `return Error{...}`

  [[nodiscard]] bool ok() const { return error_.empty(); }
  [[nodiscard]] const std::string& error() const { return error_; }
  explicit operator bool() const { return ok(); }

 private:
  std::string error_;
};

template <typename T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}  // NOLINT
  Result(Error e) : state_(std::move(e)) {}      // NOLINT

  [[nodiscard]] bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  [[nodiscard]] const T& value() const& { return std::get<T>(state_); }
  [[nodiscard]] T& value() & { return std::get<T>(state_); }
  [[nodiscard]] T&& value() && { return std::get<T>(std::move(state_)); }
  [[nodiscard]] const std::string& error() const { return std::get<Error>(state_).text; }
  [[nodiscard]] Status status() const { return ok() ? Status{} : Status{Error{error()}}; }

 private:
  std::variant<T, Error> state_;
};

// Go's "%w" wrapping: a context phrase in front of the cause.
inline Error wrap(std::string_view context, std::string_view cause) {
  return Error{std::string(context) + std::string(cause)};
}

}  // namespace brimvale
