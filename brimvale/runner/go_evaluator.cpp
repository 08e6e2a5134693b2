// This file implements script evaluation on the embedded Go interpreter.
#include "brimvale/runner/go_evaluator.h"

#include "gointerp/interp/interpreter.h"
#include "govalue/context.h"
#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "govalue/methods.h"
#include "moxela/bindings/symbols.h"

namespace brimvale::runner {

namespace {

class GoEvaluator final : public ScriptEvaluator {
 public:
  GoEvaluator() {
    auto [context, cancel] = govalue::context::WithCancel(govalue::context::Background());
    context_ = std::move(context);
    cancel_ = std::move(cancel);
  }

  void cancel() override { cancel_(); }

  std::optional<std::string> evaluate(std::string_view code, RunBuffer& output) override {
    gointerp::InterpreterOptions options;
    options.stdoutWriter = [&output](std::string_view text) { output.write(text); };
    options.stderrWriter = [&output](std::string_view text) { output.write(text); };
    gointerp::Interpreter interpreter(std::move(options));
    // The standard packages are built in; the library's tables come second.
    moxela::bindings::Load(interpreter);
    // No time-out; Stop cancels the context.
    gointerp::EvalResult result = interpreter.Eval(context_, code);
    if (result.ok()) return std::nullopt;
    // A panic becomes the run's error: the value itself when it is an error, else its %v text.
    if (result.panicked) {
      const govalue::Value& v = result.panicValue;
      if (govalue::errors::isError(v)) return govalue::errorText(v);
      return govalue::fmt::toString(v);
    }
    return result.errorText();
  }

 private:
  govalue::context::ContextPtr context_;
  std::function<void()> cancel_;
};

}  // namespace

std::unique_ptr<ScriptEvaluator> make_go_evaluator() { return std::make_unique<GoEvaluator>(); }

}  // namespace brimvale::runner
