// The seam between the script runner and the Go interpreter.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace brimvale::runner {

// The interpreter's standard output and error both write here; goroutines may write at once.
class RunBuffer {
 public:
  void write(std::string_view text) {
    std::lock_guard lock(mutex_);
    text_ += text;
  }
  [[nodiscard]] std::string text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

// One fresh interpreter per run, with the standard-library and library symbol tables loaded.
class ScriptEvaluator {
 public:
  virtual ~ScriptEvaluator() = default;
  // Evaluates `code` as package main and runs main when declared. Returns the error text, or
  // nullopt on success. A Go panic may also leave as an exception; the runner reports its text.
  virtual std::optional<std::string> evaluate(std::string_view code, RunBuffer& output) = 0;
};

using EvaluatorFactory = std::function<std::unique_ptr<ScriptEvaluator>()>;

// Answers every run with "Go interpreter not available yet" until the interpreter is wired in.
std::unique_ptr<ScriptEvaluator> make_placeholder_evaluator();

}  // namespace brimvale::runner
