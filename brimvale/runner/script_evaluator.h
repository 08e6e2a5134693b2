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
// With a sink, text is handed on as it is written (a kernel streams it to the IDE) and not kept.
class RunBuffer {
 public:
  using Sink = std::function<void(std::string_view)>;
  RunBuffer() = default;
  explicit RunBuffer(Sink sink) : sink_(std::move(sink)) {}

  void write(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (sink_) {
      sink_(text);
      return;
    }
    text_ += text;
  }
  [[nodiscard]] std::string text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  Sink sink_;
  std::string text_;
};

// One fresh interpreter per run, with the standard-library and library symbol tables loaded.
class ScriptEvaluator {
 public:
  virtual ~ScriptEvaluator() = default;
  // Evaluates `code` as package main and runs main when declared. Returns the error text, or
  // nullopt on success. A Go panic may also leave as an exception; the runner reports its text.
  virtual std::optional<std::string> evaluate(std::string_view code, RunBuffer& output) = 0;
  // Asks a running (or not yet started) evaluation to stop soon; any thread may call it.
  virtual void cancel() {}
  // Does ahead of the run the work that does not depend on its text (a kernel calls it while
  // it waits for the next run). Any thread may call it, before evaluate.
  virtual void prepare() {}
};

using EvaluatorFactory = std::function<std::unique_ptr<ScriptEvaluator>()>;

// Answers every run with "Go interpreter not available yet" until the interpreter is wired in.
std::unique_ptr<ScriptEvaluator> make_placeholder_evaluator();

}  // namespace brimvale::runner
