// Error values of the notebook engine: fixed texts, "%w" wrapping with a reachable cause.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace gonote {

class Error {
 public:
  explicit Error(std::string message) : node_(std::make_shared<const Node>(std::move(message), nullptr)) {}

  // Go's fmt.Errorf(context + "%w", cause): the text is the context followed by the cause's.
  static Error Wrap(std::string_view context, const Error& cause) {
    return Error(std::make_shared<const Node>(std::string(context) + cause.message(),
                                              std::make_shared<const Error>(cause)));
  }

  // An error with its own text that unwraps to cause (a Go error type with an Unwrap method).
  static Error WithCause(std::string message, const Error& cause) {
    return Error(std::make_shared<const Node>(std::move(message), std::make_shared<const Error>(cause)));
  }

  const std::string& message() const noexcept { return node_->message; }
  // The wrapped error, or null.
  const Error* cause() const noexcept { return node_->cause.get(); }
  // True when this error or one it wraps is the very value target (sentinels compare by identity).
  bool Is(const Error& target) const noexcept {
    for (const Error* e = this; e != nullptr; e = e->cause()) {
      if (e->node_ == target.node_) return true;
    }
    return false;
  }

 private:
  struct Node {
    Node(std::string m, std::shared_ptr<const Error> c) : message(std::move(m)), cause(std::move(c)) {}
    std::string message;
    std::shared_ptr<const Error> cause;
  };
  explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

// A value or the error that prevented it.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}  // NOLINT: implicit, as `return value;`
  Result(Error error) : state_(std::move(error)) {}  // NOLINT: implicit, as `return error;`

  bool ok() const noexcept { return std::holds_alternative<T>(state_); }
  explicit operator bool() const noexcept { return ok(); }
  const T& value() const& { return std::get<T>(state_); }
  T& value() & { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  const Error& error() const { return std::get<Error>(state_); }

 private:
  std::variant<T, Error> state_;
};

}  // namespace gonote
