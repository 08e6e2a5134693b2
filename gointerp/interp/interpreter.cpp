// This file implements the embedding API: parse, check, compile and run texts of package main.
#include "gointerp/interp/interpreter.h"

#include <atomic>
#include <cstdio>

#include "govalue/biased_counts.h"
#include "govalue/errors.h"
#include "govalue/stack_guard.h"
#include "gointerp/compile/func_compiler.h"
#include "gointerp/compile/program.h"
#include "gointerp/interp/embed_directive.h"
#include "gointerp/interp/fragment.h"
#include "gointerp/interp/large_stack.h"
#include "gointerp/stdlib/importer.h"
#include "gointerp/stdlib/os_signal.h"
#include "gointerp/stdlib/program_files.h"
#include "gointerp/syntax/parser.h"
#include "gointerp/types/check.h"
#include "gointerp/vm/closure.h"
#include "gointerp/vm/entry.h"
#include "gointerp/vm/heap_tuning.h"

namespace gointerp {

namespace tc = gointerp::types;

namespace {

govalue::Value errorValue(const std::string& text) { return govalue::errors::New(text); }

}  // namespace

std::string EvalResult::errorText() const {
  if (err.isNil()) return "";
  const govalue::Method* m = err.type()->findMethod("Error");
  if (!m || !m->impl) return "error";
  govalue::Value args[1] = {err};
  std::vector<govalue::Value> r = m->impl->call(args);
  return r.empty() ? "error" : r[0].toString();
}

// How long closing waits for the goroutines of a notebook to notice the stop.
constexpr int kCloseWaitMs = 5000;

static std::atomic<int>& abandonedPrograms() {
  static std::atomic<int> count{0};
  return count;
}

struct Interpreter::State {
  std::shared_ptr<vm::Runtime> rt = std::make_shared<vm::Runtime>();
  std::unique_ptr<compile::Program> prog;
  std::shared_ptr<tc::Package> pkg;
  std::vector<std::unique_ptr<syntax::SyntaxTree>> trees;
  std::vector<std::unique_ptr<tc::Info>> infos;
  std::unique_ptr<stdlib::Importer> importer;
  Symbols symbols;
  std::mutex evalMu;
};

Interpreter::Interpreter(InterpreterOptions options) : s_(std::make_unique<State>()) {
  vm::tuneAllocatorOnce();
  if (options.stdoutWriter) s_->rt->setStdout(options.stdoutWriter);
  if (options.stderrWriter) s_->rt->setStderr(options.stderrWriter);
  s_->prog = std::make_unique<compile::Program>(s_->rt);
  s_->importer = std::make_unique<stdlib::Importer>(*s_->prog);
}

namespace {

// Interpreters whose functions the library keeps (see ~Interpreter); never freed.
void keepForever(std::unique_ptr<Interpreter::State> state) {
  static std::mutex mu;
  static auto* kept = new std::vector<std::unique_ptr<Interpreter::State>>();
  std::lock_guard<std::mutex> lock(mu);
  kept->push_back(std::move(state));
}

}  // namespace

Interpreter::~Interpreter() {
  // A function the script stored in a library variable (moxela.ToFloat64) is what the library
  // calls from then on, in later runs too: its interpreter stays, open, for the rest of the
  // process, writing to the process's own streams.
  if (s_->prog->sharedCellsHoldOwnFunctions()) {
    stdlib::releaseProgramSignals(s_->rt.get());
    s_->rt->setStdout([](std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); });
    s_->rt->setStderr([](std::string_view s) { std::fwrite(s.data(), 1, s.size(), stderr); });
    keepForever(std::move(s_));
    return;
  }
  // Goroutines still running (started by notebook texts) use the program; late
  // calls of closures the library kept are refused; closure cycles are broken.
  if (!s_->rt->close(kCloseWaitMs)) {
    // A goroutine is stuck where stops are not seen: freeing the program under
    // it would crash the process, so its state is left allocated.
    abandonedPrograms().fetch_add(1);
    stdlib::releaseProgramSignals(s_->rt.get());
    (void)s_.release();
    return;
  }
  // Files the program left open are closed, as when a Go program exits.
  stdlib::closeProgramFds(s_->rt.get());
  stdlib::releaseProgramSignals(s_->rt.get());
}

int Interpreter::abandonedCount() { return abandonedPrograms().load(); }

void Interpreter::Use(const Symbols& symbols) {
  std::lock_guard<std::mutex> lock(s_->evalMu);
  for (const auto& [k, v] : symbols) {
    s_->symbols[k] = v;
    s_->prog->setNative(k, v);
  }
  // Their packages become importable by path.
  s_->importer->addSymbols(symbols);
}

std::vector<std::string> Interpreter::Use(const LibraryTables& tables) {
  std::vector<std::string> refused;
  std::lock_guard<std::mutex> lock(s_->evalMu);
  for (const auto& [key, source] : tables) {
    size_t slash = key.rfind('/');
    if (slash == std::string::npos || std::string_view(key).substr(0, slash) != source.path) {
      refused.push_back(key);
      continue;
    }
    s_->importer->addLibraryPackage(source);
  }
  return refused;
}

void Interpreter::Preload(std::span<const std::string_view> paths) {
  std::lock_guard<std::mutex> lock(s_->evalMu);
  govalue::CountOwner countOwner;
  // Checking and compiling a package recurse on the nesting of its source.
  auto load = [&] {
    for (std::string_view path : paths) s_->importer->Import(path);
  };
  try {
    interp::runOnLargeStack(load);
  } catch (const govalue::StackExhausted&) {
    // The text that imports the package meets the same limit and reports it.
  }
}

namespace {

struct Checked {
  std::unique_ptr<syntax::SyntaxTree> tree;
  std::unique_ptr<tc::Info> info;
  tc::CheckResult result;
  std::string error;  // parse or check errors
};

Checked parseAndCheck(const std::string& src, std::shared_ptr<tc::Package>& pkg, tc::Importer& importer, bool repl) {
  Checked c;
  c.tree = std::make_unique<syntax::SyntaxTree>(syntax::ParseFile("main.go", src, 0));
  if (!c.tree->ok()) {
    c.error = c.tree->errors()[0].Error();
    return c;
  }
  if (c.error = interp::embedDirectiveError(src); !c.error.empty()) return c;
  c.info = std::make_unique<tc::Info>();
  tc::Config conf;
  conf.importer = &importer;
  conf.repl = repl;
  const syntax::SyntaxTree* files[] = {c.tree.get()};
  c.result = tc::Check("main", files, conf, c.info.get(), pkg);
  if (!c.result.ok()) c.error = c.result.ErrorText();
  return c;
}

}  // namespace

EvalResult Interpreter::Eval(const govalue::context::ContextPtr& ctx, std::string_view text) {
  std::lock_guard<std::mutex> lock(s_->evalMu);
  // The program's constants, made while compiling, are counted plainly by the run as its own objects.
  govalue::CountOwner countOwner;
  const size_t residentBefore = vm::residentBytes();
  EvalResult out;
  interp::Fragment frag;
  bool whole = false;
  bool returnLast = false;
  Checked c;
  compile::Unit unit;
  std::string frontEndError;
  // Parsing, checking and compiling recurse on the nesting of the source.
  auto frontEnd = [&] {
    compile::ProgramTypes types(*s_->prog);
    frag = interp::splitFragment(text);
    whole = frag.hasPackageClause;
    if (!whole && !frag.statements.empty()) {
      syntax::SyntaxTree e = syntax::ParseExpr(frag.statements.back());
      returnLast = e.ok();
    }
    for (;;) {
      std::string src = whole ? std::string(text) : interp::fragmentFile(frag, returnLast);
      // A whole file checks as Go does; later texts extend the package, replacing earlier declarations.
      c = parseAndCheck(src, s_->pkg, *s_->importer, !whole || s_->pkg != nullptr);
      if (c.error.empty() || !returnLast) break;
      returnLast = false;  // the last statement has no value: run it as a statement
    }
    if (!c.error.empty()) {
      frontEndError = c.error;
      return;
    }
    if (!s_->pkg) s_->pkg = c.result.package;
    const syntax::SyntaxTree* files[] = {c.tree.get()};
    try {
      // Generic functions of imported packages compile per instantiation inside this unit.
      s_->importer->addGenericFacts(*c.info);
      unit = compile::compileFiles(*s_->prog, *s_->pkg, *c.info, files);
    } catch (const govalue::StackExhausted&) {
      throw;
    } catch (const std::exception& e) {
      frontEndError = e.what();
    }
  };
  try {
    interp::runOnLargeStack(frontEnd);
  } catch (const govalue::StackExhausted&) {
    frontEndError = "main.go: exceeded max nesting depth";
  }
  if (!frontEndError.empty()) {
    out.err = errorValue(frontEndError);
    return out;
  }

  // Cancellation of ctx stops every goroutine of this evaluation.
  auto token = std::make_shared<vm::StopToken>();
  uint64_t hook = 0;
  if (ctx) {
    std::weak_ptr<vm::Runtime> rtw = s_->rt;
    hook = ctx->onDone([rtw, token] {
      if (auto rt = rtw.lock()) rt->stop(*token, vm::Stopped::Reason::Cancelled, "context canceled", 0);
    });
  }
  auto runOne = [&](std::shared_ptr<const vm::Proto> p) -> vm::RunOutcome {
    govalue::Ref<vm::Closure> fn(new vm::Closure(s_->rt, std::move(p)));
    return vm::runMain(*s_->rt, token, *fn, {});
  };
  auto failed = [&](const vm::RunOutcome& r) {
    if (r.panicked) {
      out.err = errorValue(r.panicText);
      out.exitCode = 2;
      out.panicked = true;
      out.panicValue = r.panicValue;
      return true;
    }
    if (r.stopped) {
      switch (r.stopped->reason()) {
        case vm::Stopped::Reason::Cancelled: {
          govalue::Value wrapped[1] = {govalue::context::Canceled()};
          out.err = govalue::errors::Wrap("context canceled", wrapped);
          break;
        }
        case vm::Stopped::Reason::Exit:
          out.exitCode = r.stopped->exitCode();
          out.err = errorValue("exit status " + std::to_string(out.exitCode));
          break;
        case vm::Stopped::Reason::Fatal:
          out.exitCode = r.stopped->exitCode();
          out.err = errorValue(r.stopped->message());
          break;
      }
      return true;
    }
    return false;
  };
  bool ok = !failed(runOne(unit.init));
  if (ok && !whole && !frag.statements.empty()) {
    vm::FuncSlot* slot = s_->prog->funcSlot("main." + std::string(interp::kEvalFunc));
    vm::RunOutcome r = runOne(slot->current());
    ok = !failed(r);
    if (ok && returnLast && !r.results.empty()) {
      compile::ProgramTypes types(*s_->prog);
      out.value = r.results[0];
      // The static type is the returned expression's.
      for (syntax::Decl* d : c.tree->file()->decls) {
        auto* fd = syntax::As<syntax::FuncDecl>(d);
        if (!fd || fd->name->name != interp::kEvalFunc || fd->body->list.empty()) continue;
        if (auto* ret = syntax::As<syntax::ReturnStmt>(fd->body->list.back()); ret && !ret->results.empty()) {
          if (tc::Type* t = c.info->TypeOfExpr(ret->results[0])) {
            try {
              out.type = compile::runtimeType(t);
            } catch (const compile::CompileError&) {
            }
          }
        }
      }
    }
  }
  if (ok && unit.mainFunc) {
    ok = !failed(runOne(unit.mainFunc->current()));
    // When main returns the program ends: its other goroutines stop.
    s_->rt->stop(*token, vm::Stopped::Reason::Exit, "", 0);
  }
  if (!ok && out.exitCode < 0 && !out.err.isNil() && out.value.isNil()) {
    // Cancelled: goroutines of this evaluation are asked to stop; give them a moment.
    s_->rt->waitForGoroutines(token, 200);
  }
  if (ctx && hook) ctx->removeOnDone(hook);
  s_->trees.push_back(std::move(c.tree));
  s_->infos.push_back(std::move(c.info));
  vm::returnFreeMemory(residentBefore);
  return out;
}

govalue::Value Interpreter::Variable(std::string_view name, const govalue::Type** type) const {
  if (type) *type = nullptr;
  if (!s_->pkg) return {};
  tc::Object* o = s_->pkg->scope()->Lookup(name);
  auto* v = tc::As<tc::Var>(o);
  if (!v) return {};
  try {
    compile::ProgramTypes types(*s_->prog);
    if (type) *type = compile::runtimeType(v->type());
  } catch (const compile::CompileError&) {
  }
  return s_->prog->globalValue("main." + std::string(name));
}

}  // namespace gointerp
