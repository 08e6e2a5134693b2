// Test helper: runs a whole Go program with the standard packages and captures what it prints.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "gointerp/compile/func_compiler.h"
#include "gointerp/compile/program.h"
#include "gointerp/stdlib/importer.h"
#include "gointerp/syntax/parser.h"
#include "gointerp/types/check.h"
#include "gointerp/vm/closure.h"
#include "gointerp/vm/entry.h"

namespace gointerp::stdlib::testing {

struct Run {
  std::string out, err;
  std::string compileError;  // parse, check or compile errors
  std::string panic;         // the first line of an unrecovered panic
  int exitCode = 0;          // os.Exit's code (2 for panics)
  bool cancelled = false;    // stopped by cancel()
};

class Program {
 public:
  Program() {
    rt_->setStdout([this](std::string_view s) {
      std::lock_guard<std::mutex> l(mu_);
      run_.out += s;
    });
    rt_->setStderr([this](std::string_view s) {
      std::lock_guard<std::mutex> l(mu_);
      run_.err += s;
    });
  }

  Run run(const std::string& src) {
    tree_ = std::make_unique<syntax::SyntaxTree>(syntax::ParseFile("main.go", src, 0));
    if (!tree_->ok()) {
      run_.compileError = tree_->errors()[0].Error();
      return run_;
    }
    info_ = std::make_unique<types::Info>();
    types::Config conf;
    conf.importer = &importer_;
    const syntax::SyntaxTree* files[] = {tree_.get()};
    types::CheckResult c = types::Check("main", files, conf, info_.get());
    if (!c.ok()) {
      run_.compileError = c.ErrorText();
      return run_;
    }
    pkg_ = c.package;
    importer_.addGenericFacts(*info_);
    compile::Unit unit;
    try {
      unit = compile::compileFiles(prog_, *pkg_, *info_, files);
    } catch (const std::exception& e) {
      run_.compileError = e.what();
      return run_;
    }
    auto token = token_;
    auto runOne = [&](std::shared_ptr<const vm::Proto> p) {
      govalue::Ref<vm::Closure> fn(new vm::Closure(rt_, std::move(p)));
      vm::RunOutcome r = vm::runMain(*rt_, token, *fn, {});
      if (r.panicked) {
        run_.panic = r.panicText.substr(0, r.panicText.find('\n'));
        run_.exitCode = 2;
        return false;
      }
      if (r.stopped) {
        run_.exitCode = r.stopped->exitCode();
        run_.cancelled = r.stopped->reason() == vm::Stopped::Reason::Cancelled;
        if (r.stopped->reason() == vm::Stopped::Reason::Fatal) run_.panic = r.stopped->message();
        return false;
      }
      return true;
    };
    if (runOne(unit.init) && unit.mainFunc) runOne(unit.mainFunc->current());
    rt_->stop(*token, vm::Stopped::Reason::Exit, "", 0);
    rt_->waitForGoroutines(token, 1000);
    std::lock_guard<std::mutex> l(mu_);
    return run_;
  }

  Importer& importer() { return importer_; }
  // What the running program wrote to standard error so far (from any thread).
  std::string errSoFar() {
    std::lock_guard<std::mutex> l(mu_);
    return run_.err;
  }
  // Stops the running program as a cancelled evaluation (from any thread).
  void cancel() { rt_->stop(*token_, vm::Stopped::Reason::Cancelled, "context canceled", 0); }

 private:
  std::mutex mu_;
  Run run_;
  std::shared_ptr<vm::Runtime> rt_ = std::make_shared<vm::Runtime>();
  std::shared_ptr<vm::StopToken> token_ = std::make_shared<vm::StopToken>();
  compile::Program prog_{rt_};
  std::unique_ptr<syntax::SyntaxTree> tree_;
  std::unique_ptr<types::Info> info_;
  std::shared_ptr<types::Package> pkg_;
  // After the package checked against it: the importer goes first (see Importer).
  Importer importer_{prog_};
};

// Runs src in a fresh program.
inline Run runGo(const std::string& src) {
  Program p;
  return p.run(src);
}

}  // namespace gointerp::stdlib::testing
