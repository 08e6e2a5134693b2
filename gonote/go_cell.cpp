// This file implements Go cells: segment by segment evaluation in the executor's interpreter with
// the process's streams captured, trailing-value display, imports and the sharing of assigned names.
#include <exception>

#include "gonote/executor.h"
#include "gonote/go_chunks.h"
#include "gonote/go_segments.h"
#include "gonote/go_strings.h"
#include "gonote/library_values.h"
#include "gonote/range_loops.h"
#include "gonote/stdio_capture.h"
#include "govalue/context.h"
#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "govalue/methods.h"
#include "govalue/type.h"

namespace gonote {
namespace {

// What a shown value prints: a list or table through its display, anything else as %v.
struct Shown {
  // Counts only when applied is set. A Show that ran but printed nothing still sets applied, so
  // the caller does not add the %v text as well.
  std::string text;
  bool applied = false;
};

// Returns an unapplied result when the value offers neither list nor table operations or when the
// capture itself fails, and the caller then falls back to the %v text.
Shown showThrough(const govalue::Value& v) {
  Shown s;
  if (!offersListOps(v) && !offersTableOps(v)) return s;
  std::optional<std::string> failure;
  CaptureResult cap = captureStdIO([&] {
    // Caught inside the callback so the failure does not leave through captureStdIO. What Show
    // printed before failing is kept, and the message follows it as a line of its own.
    try {
      callNoArgs(v, "Show");
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  if (cap.error) return s;
  s.text = std::move(cap.text);
  if (failure) s.text += *failure + "\n";
  s.applied = true;
  return s;
}

Shown autoShowGoValue(const govalue::Value& v) {
  if (v.isNil()) return {};
  Shown s = showThrough(v);
  // In Go, methods with a pointer receiver are not in the method set of a plain struct value, so a
  // struct that offered nothing by itself gets a second try in its addressable form.
  if (!s.applied && v.kind() == govalue::Kind::Struct) s = showThrough(addressable(v));
  return s;
}

// The value's %v text; empty for no value and for functions. A nil of an interface type prints
// as Go prints it.
std::string formatGoEvalValue(const govalue::Value& v, const govalue::Type* staticType) {
  if (v.isNil()) return staticType != nullptr && staticType->kind() == govalue::Kind::Interface ? "<nil>" : "";
  if (v.kind() == govalue::Kind::Func) return "";
  return govalue::fmt::toString(v);
}

std::optional<Error> evalError(const gointerp::EvalResult& r) {
  if (r.ok()) return std::nullopt;
  // Cancellation is tested before the panic and the general error text, so a cancelled evaluation
  // is reported as ErrExecutionStopped and callers can recognise it.
  if (govalue::errors::Is(r.err, govalue::context::Canceled())) return ErrExecutionStopped();
  if (r.panicked) {
    const govalue::Value& p = r.panicValue;
    // A panic with an error value reports that error's text, and any other panic value its %v
    // text: panic(42) becomes "42".
    if (govalue::errors::isError(p)) return Error(govalue::errorText(p));
    return Error(govalue::fmt::toString(p));
  }
  return Error(r.errorText());
}

}  // namespace

std::string Executor::takeNewGoOutput() {
  std::lock_guard lock(goOutputMu_);
  // goOutput_ keeps growing and the offset marks what was already reported: with offset 5 and 12
  // bytes stored, the last 7 are returned and the offset becomes 12. The min keeps substr from
  // throwing if the offset lies past the end.
  std::string fresh = goOutput_.substr(std::min(goOutputOffset_, goOutput_.size()));
  goOutputOffset_ = goOutput_.size();
  return fresh;
}

// Passes a null context and registers no cancel function, so a stop request has nothing to cancel
// here.
gointerp::EvalResult Executor::evalQuiet(std::string_view text) { return goInterp_->Eval(nullptr, text); }

// Failures of the evaluation come back in the outcome, with the output so far, instead of being
// thrown. The interpreter's own output comes first and the captured process streams follow,
// whatever order they were written in.
CellOutcome Executor::runGoSegment(std::string_view text, bool display) {
  if (isStopRequested()) return {"", ErrExecutionStopped()};
  gointerp::EvalResult result;
  std::optional<Error> error;
  auto evaluate = [&] {
    auto [ctx, cancel] = govalue::context::WithCancel(govalue::context::Background());
    setGoCancel(cancel);
    // A stop that came between the check above and the registration still ends this evaluation.
    if (isStopRequested()) cancel();
    // Both handlers sit inside the callback so that clearGoCancel and cancel below still run after
    // a panic or an exception.
    try {
      result = goInterp_->Eval(ctx, text);
      error = evalError(result);
    } catch (const govalue::GoPanic& p) {
      error = Error(govalue::errors::isError(p.value()) ? govalue::errorText(p.value()) : govalue::fmt::toString(p.value()));
    } catch (const std::exception& e) {
      error = Error(e.what());
    }
    // Unregistered before the last call, so the executor does not keep a cancel function for an
    // evaluation that has ended.
    clearGoCancel();
    cancel();
  };
  CaptureResult captured;
  {
    // Holds no mutex when options_.stdioLock is null. The inner block releases the lock as soon as
    // the capture is over, before the output is put together.
    std::unique_lock<std::mutex> lock;
    if (options_.stdioLock != nullptr) lock = std::unique_lock(*options_.stdioLock);
    captured = captureStdIO(evaluate);
  }
  if (captured.error) return {"", Error(*captured.error)};
  std::string output = takeNewGoOutput();
  bool printed = !output.empty() || !captured.text.empty();
  output += captured.text;
  // A value is shown only if the evaluation succeeded, wrote nothing to either stream and yielded
  // a typed result, and if the text neither declares nor assigns.
  if (display && !error && !printed && result.type != nullptr && !isGoDeclarationChunk(text) &&
      !isGoAssignmentChunk(text)) {
    Shown shown = autoShowGoValue(result.value);
    if (shown.applied) {
      output += shown.text;
    } else {
      std::string text = formatGoEvalValue(result.value, result.type);
      // Ends the value's line so later output starts on a new one: 42 gives "42\n". Empty text
      // stays empty, so a function value adds no blank line.
      if (!text.empty() && text.back() != '\n') text += '\n';
      output += text;
    }
  }
  return {std::move(output), std::move(error)};
}

CellOutcome Executor::runGoCell(std::string_view rawSource) {
  if (isBlank(rawSource)) return {};
  std::string source = normalizeGoRangeLoops(rawSource);
  // The destructor runs on every return below, so names assigned before a failing segment are
  // shared too. It must be declared after source, which it refers to and which has to outlive it.
  struct Sync {
    Executor& ex;
    const std::string& source;
    ~Sync() { ex.syncSharedFromGo(source); }
  } sync{*this, source};

  std::vector<GoSegment> segments = expandGoSegments(splitGoSegments(source));
  // Points into segments, which must not change while the loop compares addresses with it. Blank
  // segments and imports are passed over, so the last real code segment is the one that may show a
  // value.
  const GoSegment* trailing = nullptr;
  for (const GoSegment& s : segments)
    if (s.kind == GoSegment::Kind::Code && !isBlank(s.text)) trailing = &s;

  std::string output;
  for (const GoSegment& segment : segments) {
    if (isBlank(segment.text)) continue;
    std::string text = segment.text;
    std::vector<std::string> importPaths;
    if (segment.kind == GoSegment::Kind::Import) {
      auto filtered = filterGoImportSegment(text);
      if (!filtered) return {output, filtered.error()};
      // Every path was imported before, so there is nothing left to evaluate.
      if (filtered.value().first.empty()) continue;
      text = filtered.value().first;
      importPaths = filtered.value().second;
    }
    if (&segment == trailing) {
      // The expression is evaluated apart from the code before it, so output of the prefix does
      // not suppress its value. For "x := 2\nx + 1" the prefix "x := 2" runs first, then "x + 1"
      // runs with display and adds "3\n".
      TrailingSplit split = splitGoTrailingExpression(text);
      if (!split.expression.empty()) {
        if (!isBlank(split.prefix)) {
          CellOutcome prefix = runGoSegment(split.prefix, false);
          output += prefix.output;
          if (prefix.error) return {output, prefix.error};
        }
        CellOutcome expr = runGoSegment(split.expression, true);
        output += expr.output;
        if (expr.error) return {output, expr.error};
        continue;
      }
    }
    CellOutcome r = runGoSegment(text, false);
    output += r.output;
    if (r.error) return {output, r.error};
    // Recorded only after the statement succeeded, so a failed import is tried again by a later
    // cell.
    for (std::string& p : importPaths)
      if (!p.empty()) goImports_.insert(std::move(p));
  }
  return {output, std::nullopt};
}

// Only reads goImports_. The caller records the returned paths once the statement has been
// evaluated.
Result<std::pair<std::string, std::vector<std::string>>> Executor::filterGoImportSegment(std::string_view text) {
  auto specs = parseGoImportSpecs(text);
  if (!specs) return specs.error();
  std::vector<GoImportSpec> kept;
  std::vector<std::string> paths;
  for (const GoImportSpec& s : specs.value()) {
    if (s.path.empty() || goImports_.count(s.path) > 0) continue;
    kept.push_back(s);
    paths.push_back(s.path);
  }
  if (kept.empty()) return std::pair<std::string, std::vector<std::string>>{};
  return std::pair{buildGoImportSegment(kept), std::move(paths)};
}

std::optional<Error> Executor::PreloadGoImports(const std::vector<std::string>& paths) {
  std::vector<GoImportSpec> specs;
  for (const std::string& p : paths) {
    std::string path(TrimSpace(p));
    if (path.empty() || goImports_.count(path) > 0) continue;
    specs.push_back({"", path});
  }
  if (specs.empty()) return std::nullopt;
  // All paths go into a single statement, so one failure leaves none of them recorded.
  CellOutcome r = runGoSegment(buildGoImportSegment(specs), false);
  if (r.error) return r.error;
  for (GoImportSpec& s : specs) goImports_.insert(std::move(s.path));
  return std::nullopt;
}

void Executor::syncSharedFromGo(std::string_view source) {
  if (!goInterp_) return;
  // The collected names can include locals of functions and loops; the lookup of each name in the
  // interpreter sorts those out.
  for (const std::string& name : collectGoAssignedNames(source)) {
    if (name.rfind("__gonote", 0) == 0) continue;
    const govalue::Type* type = nullptr;
    govalue::Value v = goInterp_->Variable(name, &type);
    if (type == nullptr || v.isNil()) continue;  // not a top-level variable, or holding nothing
    setSharedVar(name, std::move(v));
  }
}

const govalue::Type* Executor::goVarType(std::string_view name) {
  if (!goInterp_ || !isGoIdentifier(name)) return nullptr;
  const govalue::Type* type = nullptr;
  govalue::Value v = goInterp_->Variable(name, &type);
  if (v.isNil()) return nullptr;
  // Takes the type from the value and not the one Variable reports, so the answer follows what the
  // variable holds now.
  return v.type();
}

}  // namespace gonote
