// Python runs: the run script written to a temporary file, the child started on it, its one
// result awaited and handed to the caller's sink; and the package operations.
#include "moxela/py/py.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "govalue/json.h"
#include "moxela/logger.h"
#include "moxela/py/internal.h"
#include "moxela/py/result_store.h"

namespace moxela::py {
namespace {

using govalue::fmt::errorf;
using internal::ResultStore;

// An empty TMPDIR counts as unset.
std::string tempFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && dir[0] ? dir : "/tmp";
}

// One engine per thread, seeded on first use, so concurrent runs need no lock. The result has one
// to ten digits without padding; create deals with a name that is already taken.
std::string randomDigits() {
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  return std::to_string(engine() % 10000000000ull);
}

// The run script on disk; removed when this goes out of scope, on every path.
class TempScript {
 public:
  TempScript() = default;
  // Copying is ruled out because two owners of one path would both unlink it.
  TempScript(const TempScript&) = delete;
  TempScript& operator=(const TempScript&) = delete;
  ~TempScript() { remove(); }
  const std::string& path() const { return path_; }

  Value create(const std::string& text) {
    // "moxela-", random digits, ".py", made anew when the name is taken.
    int fd = -1;
    std::string name;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
      name = tempFolder() + "/moxela-" + randomDigits() + ".py";
      // O_EXCL makes the open fail when the name exists, so another file is never overwritten, and
      // mode 0600 keeps the script readable to its owner alone. O_CLOEXEC keeps the descriptor out
      // of child processes started meanwhile.
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      // Only a taken name is worth another attempt; a missing folder or a denied permission would
      // fail the same way under a new name.
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0)
      return errorf("failed to create temp python file: %w", govalue::errors::New("open " + name + ": " + platform::process::errnoText(errno)));
    // Set only once the file has been created here, so the destructor cannot unlink a file that
    // belongs to someone else.
    path_ = name;
    size_t done = 0;
    // A write may accept only part of the text, so the loop goes on from the bytes already done;
    // an interrupted call is simply repeated.
    while (done < text.size()) {
      ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // The error text is taken before close and remove, since both may change errno.
        Value e = govalue::errors::New("write " + path_ + ": " + platform::process::errnoText(errno));
        if (::close(fd) != 0) LogWarning("py", "createTempPythonScript", "failed to close tmp file: %v", platform::process::errnoText(errno));
        remove();
        return errorf("failed to write temp python file: %w", e);
      }
      done += size_t(n);
    }
    // Some file systems report a failed write only at close, so a script whose close fails is
    // treated as incomplete and is not run.
    if (::close(fd) != 0) {
      Value e = govalue::errors::New("close " + path_ + ": " + platform::process::errnoText(errno));
      remove();
      return errorf("failed to close temp python file: %w", e);
    }
    return Value();
  }

 private:
  void remove() {
    // An empty path means there is nothing to delete. It is cleared below, so the destructor does
    // nothing after an error path in create has already removed the file. A file that is already
    // gone is not worth a warning.
    if (path_.empty()) return;
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
      LogWarning("py", "createTempPythonScript", "failed to remove temp file: %v",
                 "remove " + path_ + ": " + platform::process::errnoText(errno));
    path_.clear();
  }
  std::string path_;
};

// What the child thread leaves for the waiting run.
struct ChildState {
  // Set with release order and read with acquire order, which makes the plain string below
  // readable without a lock once this is true.
  std::atomic<bool> ended{false};
  std::string failure;  // written before `ended`
};

// The text form of an error value sent by the child.
std::string errorText(const Value& v) {
  if (v.kind() == govalue::Kind::String) return v.toString();
  return govalue::fmt::sprint(v);
}

// The run's stop check, polled by the waiting thread; a true answer kills the child.
struct Stop {
  StopCheck check;
  // Shared with the command's cancel callback, which runs for the child thread and may still be
  // called after the run has returned.
  std::shared_ptr<std::atomic<bool>> requested = std::make_shared<std::atomic<bool>>(false);
  bool poll() {
    // The answer is latched: after the first true the check is not asked again. An empty check
    // never stops the run.
    if (!requested->load() && check && check()) requested->store(true);
    return requested->load();
  }
};

// Waits until the child has ended or its result is stored. The returned pair is the result and the
// error, in the order the child sent them. A stop request does not leave the loop by itself; it
// sets the flag that ends the child, and the loop then sees that end.
std::pair<Value, Value> waitForResult(const std::string& id, const ChildState& child, Stop& stop) {
  ResultStore& store = ResultStore::process();
  for (;;) {
    // Read before the checks below, so that a result stored or a wake made after them is measured
    // against the older number when waitFor is called.
    uint64_t seen = store.generation();
    stop.poll();
    if (child.ended.load(std::memory_order_acquire)) {
      // A failed process wins over a result that it may have stored; that entry is removed because
      // no one else will take it.
      if (!child.failure.empty()) {
        store.remove(id);
        return {Value(), Value::String(child.failure)};
      }
      // The store is asked once more after the end was seen, since the child may have delivered
      // its result just before it exited.
      if (auto p = store.take(id)) return *p;
      return {Value(), Value::String("python process exited without returning a result")};
    }
    if (auto p = store.take(id)) return *p;
    store.waitFor(std::chrono::milliseconds(10), seen);
  }
}

// The core of every run. The environment is prepared first, then the script is written with the
// execution id and server address in its head, so that the child can label its result and send it
// back. The script file lives until this returns, which covers the whole wait.
Value runPython(Stop stop, const ResultSink& out, std::string_view code, bool* stopped) {
  if (stopped) *stopped = false;
  if (Value e = internal::pyEnvInit(); !e.isNil()) return e;
  std::string id = internal::newExecutionId();
  std::string script = internal::scriptHead(id, internal::serverAddress()) + internal::scriptBody(code);
  TempScript file;
  if (Value e = file.create(script); !e.isNil()) return e;

  // Held by both this run and the detached thread, so whichever finishes last frees it.
  auto child = std::make_shared<ChildState>();
  platform::process::Command command;
  command.program = InterpreterPath();
  command.args = {file.path()};
  command.inheritOutput = true;
  // Captures the shared flag rather than the Stop object, which is gone when the run returns. The
  // caller's own check is thus called on the waiting thread only.
  command.cancelled = [requested = stop.requested] { return requested->load(); };
  // The child thread may outlive the run: the run returns as soon as the result is stored.
  std::thread([command = std::move(command), child] {
    auto outcome = platform::process::run(command);
    // Must be written before the flag below is set, as the waiting thread reads it without a lock
    // once it sees the flag.
    if (!outcome.ok()) child->failure = outcome.errorText();
    child->ended.store(true, std::memory_order_release);
    // Rouses the waiting run, which would otherwise notice the end only at its next timed poll.
    ResultStore::process().wake();
  }).detach();

  auto [result, error] = waitForResult(id, *child, stop);
  if (!error.isNil()) {
    // Reported for failed runs only: when a result arrived, this stays false even if a stop was
    // requested meanwhile.
    if (stopped) *stopped = stop.poll();
    return govalue::errors::New(errorText(error));
  }
  // The sink's own error becomes the error of the run. An empty sink holds no function and must
  // not be called.
  if (out) return out(result);
  return Value();
}

// Under a context: the context's own error once it has ended, so callers can test for it.
Value runPython(const govalue::context::ContextPtr& ctx, const ResultSink& out, std::string_view code) {
  Stop stop;
  // Without a context the check stays empty, so the run lasts until the child ends or answers.
  if (ctx) stop.check = [ctx] { return ctx->done(); };
  bool stopped = false;
  Value e = runPython(std::move(stop), out, code, &stopped);
  // Replaces the text about the ended process, which callers could not tell apart from an ordinary
  // failure.
  if (stopped && ctx) return ctx->err();
  return e;
}

std::pair<std::string, Value> readFile(std::string_view path) {
  std::ifstream in{std::string(path), std::ios::binary};
  if (!in) {
    return {"", errorf("failed to read Python file: %w",
                       govalue::errors::New("open " + std::string(path) + ": " + platform::process::errnoText(errno)))};
  }
  std::ostringstream s;
  // An empty file inserts no characters and sets the stream's fail bit; the text is then empty and
  // no error is reported.
  s << in.rdbuf();
  return {s.str(), Value()};
}

Value runFile(const govalue::context::ContextPtr& ctx, const ResultSink& out, std::string_view path,
              const std::span<const Value>* args) {
  // This prepares the environment before it opens the file, so a failed preparation is reported
  // ahead of a missing file.
  auto [code, err] = internal::readPythonFile(path);
  if (!err.isNil()) return err;
  // A null pointer means that the file is run as it stands, without a search for placeholders.
  if (args) {
    auto [formatted, ferr] = replacePlaceholders(code, *args);
    if (!ferr.isNil()) return errorf("failed to format code: %w", ferr);
    code = std::move(formatted);
  }
  return runPython(ctx, out, code);
}

// uv would read a name that begins with a dash as one of its options instead of a package.
Value refuseOption(std::string_view name) {
  if (!name.empty() && name[0] == '-')
    return errorf("invalid package name %q: a name may not begin with \"-\"", std::string(name));
  return Value();
}

}  // namespace

std::pair<std::string, Value> internal::readPythonFile(std::string_view path) {
  if (Value e = internal::pyEnvInit(); !e.isNil()) return {"", e};
  return readFile(path);
}

Value RunCode(const ResultSink& out, std::string_view code) { return runPython(nullptr, out, code); }

Value RunCodeUntil(const StopCheck& stop, const ResultSink& out, std::string_view code, bool* stopped) {
  return runPython(Stop{stop}, out, code, stopped);
}

Value RunCodeContext(const govalue::context::ContextPtr& ctx, const ResultSink& out, std::string_view code) {
  return runPython(ctx, out, code);
}

Value RunCodefContext(const govalue::context::ContextPtr& ctx, const ResultSink& out, std::string_view tmpl,
                      std::span<const Value> args) {
  auto [code, err] = replacePlaceholders(tmpl, args);
  if (!err.isNil()) return errorf("failed to format code: %w", err);
  return runPython(ctx, out, code);
}

Value RunCodef(const ResultSink& out, std::string_view tmpl, std::span<const Value> args) {
  return RunCodefContext(nullptr, out, tmpl, args);
}

Value RunCodeWithTimeout(std::chrono::nanoseconds timeout, const ResultSink& out, std::string_view code) {
  // The clock starts before the environment is prepared, so that time counts towards the limit,
  // but the deadline is first looked at once the child has been started and the wait begins.
  auto [ctx, cancel] = govalue::context::WithTimeout(govalue::context::Background(), std::chrono::duration_cast<govalue::context::Clock::duration>(timeout));
  Value e = runPython(ctx, out, code);
  // Called after the run whether or not the time ran out, to release the context's timer.
  cancel();
  return e;
}

Value RunFile(const ResultSink& out, std::string_view path) { return runFile(nullptr, out, path, nullptr); }
Value RunFilef(const ResultSink& out, std::string_view path, std::span<const Value> args) {
  return runFile(nullptr, out, path, &args);
}
Value RunFileContext(const govalue::context::ContextPtr& ctx, const ResultSink& out, std::string_view path) {
  return runFile(ctx, out, path, nullptr);
}
Value RunFilefContext(const govalue::context::ContextPtr& ctx, const ResultSink& out, std::string_view path,
                      std::span<const Value> args) {
  return runFile(ctx, out, path, &args);
}

Value PipInstall(std::string_view name) {
  if (Value e = internal::pyEnvInit(); !e.isNil()) return e;
  if (Value e = refuseOption(name); !e.isNil()) return errorf("failed to install dependency %s: %w", std::string(name), e);
  // Names the managed interpreter explicitly, so uv changes that environment and not one it would
  // find by itself. Its output goes straight to the process's own, where the user can follow the
  // progress.
  auto outcome = internal::runUv({"pip", "install", std::string(name), "--python", InterpreterPath()}, internal::UvOutput::Inherited);
  if (!outcome.ok()) return errorf("failed to install dependency %s: %w", std::string(name), internal::processError(outcome));
  LogInfo("py", "PipInstall", "Installed dependency: %s", std::string(name));
  return Value();
}

Value PipUninstall(std::string_view name) {
  if (Value e = internal::pyEnvInit(); !e.isNil()) return e;
  if (Value e = refuseOption(name); !e.isNil()) return errorf("failed to uninstall dependency %s: %w", std::string(name), e);
  auto outcome = internal::runUv({"pip", "uninstall", std::string(name), "--python", InterpreterPath()}, internal::UvOutput::Inherited);
  if (!outcome.ok()) return errorf("failed to uninstall dependency %s: %w", std::string(name), internal::processError(outcome));
  LogInfo("py", "PipUninstall", "Uninstalled dependency: %s", std::string(name));
  return Value();
}

// Turns uv's JSON array into a map from name to version: [{"name":"numpy","version":"2.1.0"}]
// gives packages["numpy"] = "2.1.0". Any entry of the wrong shape fails the whole call, and the
// partly filled map is dropped.
std::pair<std::map<std::string, std::string>, Value> PipList() {
  if (Value e = internal::pyEnvInit(); !e.isNil()) return {{}, e};
  auto outcome = internal::runUv({"pip", "list", "--format=json", "--python", InterpreterPath()}, internal::UvOutput::Captured);
  if (!outcome.ok()) {
    Value e = internal::processError(outcome);
    // Standard error went to the process's own as uv wrote it.
    LogInfo("py", "PipList", "Failed to list installed packages. Stdout: %s Stderr: %s Error: %v", outcome.output, "", e);
    return {{}, errorf("failed to list installed packages: %w", e)};
  }
  auto parsed = govalue::json::Unmarshal(outcome.output);
  std::string failure = parsed.error;
  // A JSON null is accepted and gives an empty map; any other value that is not an array is
  // refused.
  if (failure.empty() && !parsed.value.isNil() && parsed.value.kind() != govalue::Kind::Slice)
    failure = "json: cannot unmarshal value into Go value of type []py.pipPkg";
  std::map<std::string, std::string> packages;
  int64_t count = 0;
  if (failure.empty() && !parsed.value.isNil()) {
    count = parsed.value.len();
    for (int64_t i = 0; i < count && failure.empty(); ++i) {
      Value entry = parsed.value.index(i);
      // A null entry is passed over but remains part of the count that is logged.
      if (entry.isNil()) continue;
      if (entry.kind() != govalue::Kind::Map) {
        failure = "json: cannot unmarshal value into Go value of type py.pipPkg";
        break;
      }
      std::string fields[2];
      const char* keys[2] = {"name", "version"};
      for (int k = 0; k < 2; ++k) {
        Value f = entry.mapGet(Value::String(keys[k]));
        // A missing or null field leaves its text empty.
        if (f.isNil()) continue;
        if (f.kind() != govalue::Kind::String) {
          failure = std::string("json: cannot unmarshal value into Go struct field pipPkg.") + keys[k] + " of type string";
          // Leaves only the loop over the two keys. The outer loop ends by its own condition,
          // because failure is now set.
          break;
        }
        fields[k] = f.toString();
      }
      // When a name occurs twice the later version stays, so the map can be smaller than the
      // logged count.
      packages[fields[0]] = fields[1];
    }
  }
  if (!failure.empty()) {
    Value e = govalue::errors::New(failure);
    LogInfo("py", "PipList", "Failed to parse pip list JSON: %v", e);
    return {{}, errorf("failed to parse pip list output: %w", e)};
  }
  LogInfo("py", "PipList", "Found %d installed packages", count);
  return {packages, Value()};
}

std::pair<std::vector<std::string>, Value> PipFreeze() {
  if (Value e = internal::pyEnvInit(); !e.isNil()) return {{}, e};
  auto outcome = internal::runUv({"pip", "freeze", "--python", InterpreterPath()}, internal::UvOutput::Captured);
  if (!outcome.ok()) {
    Value e = internal::processError(outcome);
    LogInfo("py", "PipFreeze", "Failed to run pip freeze. Stdout: %s Stderr: %s Error: %v", outcome.output, "", e);
    return {{}, errorf("failed to freeze installed packages: %w", e)};
  }
  std::string_view text = outcome.output;
  // Space at both ends is cut before the split, so the final newline does not produce an empty
  // last entry: "a==1\nb==2\n" gives two lines.
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  std::vector<std::string> lines;
  // Without this, empty output would come back as one empty line instead of none.
  if (text.empty()) return {lines, Value()};
  for (size_t start = 0;;) {
    size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return {lines, Value()};
}

}  // namespace moxela::py
