// This file implements script evaluation on the embedded Go interpreter.
#include "brimvale/runner/go_evaluator.h"

#include <array>
#include <mutex>
#include <optional>
#include <string_view>

#include "gointerp/interp/interpreter.h"
#include "govalue/context.h"
#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "govalue/methods.h"
#include "moxela/bindings/symbols.h"

namespace brimvale::runner {

namespace {

// The packages nearly every script imports, loaded by prepare: a kernel that prepares the next
// run's evaluator while it waits starts that run with them ready.
constexpr std::array<std::string_view, 2> kPreloaded = {"fmt", "github.com/brimvale-works/moxela"};

class GoEvaluator final : public ScriptEvaluator {
 public:
  GoEvaluator() {
    auto [context, cancel] = govalue::context::WithCancel(govalue::context::Background());
    context_ = std::move(context);
    cancel_ = std::move(cancel);
    interpreter_.emplace(writers());
    // The standard packages are built in; the library's tables come second.
    moxela::bindings::Load(*interpreter_);
  }

  void cancel() override { cancel_(); }

  void prepare() override {
    if (interpreter_) interpreter_->Preload(kPreloaded);
  }

  std::optional<std::string> evaluate(std::string_view code, RunBuffer& output) override {
    if (!interpreter_) return "an evaluator runs one text";
    {
      std::lock_guard lock(output_mu_);
      output_ = &output;
    }
    std::optional<std::string> error = run(code);
    // The interpreter ends with the run, as the program does: its goroutines stop and the
    // files it left open close while the run's output is still collected.
    interpreter_.reset();
    return error;
  }

 private:
  std::optional<std::string> run(std::string_view code) {
    // No time-out; Stop cancels the context.
    gointerp::EvalResult result = interpreter_->Eval(context_, code);
    if (result.ok()) return std::nullopt;
    // A panic becomes the run's error: the value itself when it is an error, else its %v text.
    if (result.panicked) {
      const govalue::Value& v = result.panicValue;
      if (govalue::errors::isError(v)) return govalue::errorText(v);
      return govalue::fmt::toString(v);
    }
    return result.errorText();
  }

  // Standard output and error go to the buffer of the run under way; what a package writes
  // while loading ahead of any run goes nowhere.
  gointerp::InterpreterOptions writers() {
    gointerp::InterpreterOptions options;
    auto write = [this](std::string_view text) {
      std::lock_guard lock(output_mu_);
      if (output_) output_->write(text);
    };
    options.stdoutWriter = write;
    options.stderrWriter = write;
    return options;
  }

  std::mutex output_mu_;
  RunBuffer* output_ = nullptr;
  govalue::context::ContextPtr context_;
  std::function<void()> cancel_;
  // Last: it goes first, ending the goroutines that may still write to the output.
  std::optional<gointerp::Interpreter> interpreter_;
};

}  // namespace

std::unique_ptr<ScriptEvaluator> make_go_evaluator() { return std::make_unique<GoEvaluator>(); }

}  // namespace brimvale::runner
