// This file implements the root package's variables for scripts: Config, ToFloat64, ToFloat64Safe, ReadSlice2D.
//
// Each is one cell shared by every interpreter and read by the library itself, so what a
// script assigns is what the library uses from then on, in later runs too.
#include <mutex>

#include "gointerp/bind/bind.h"
#include "govalue/methods.h"
#include "moxela/bindings/convert.h"
#include "moxela/config.h"
#include "moxela/internal/object_identity.h"
#include "moxela/logger.h"
#include "moxela/module_path.h"
#include "moxela/read.h"
#include "moxela/symbols_natives.h"
#include "moxela/utils.h"

namespace moxela {

namespace {

using govalue::Type;
using Cell = govalue::Ref<govalue::Box>;

// The process's configuration as scripts hold it: *configStruct is this object.
class ConfigObject final : public govalue::Object {
 public:
  ConfigObject() : govalue::Object(govalue::ObjKind::Native) {}
};

const Type* configRecordType() {
  static const Type* t = govalue::newNativeType("configStruct", std::string(kModulePath), "moxela",
                                                internal::identityEqual, internal::identityHash);
  return t;
}

// One cell per variable for the whole process, made by the first interpreter that imports
// the package (every later one asks with the same, interned, type).
class SharedCell {
 public:
  template <class Init>
  Cell get(const Type* t, Init init) {
    std::lock_guard<std::mutex> lock(mu_);
    if (!cell_) {
      type_ = t;
      cell_ = Cell(govalue::Box::makeItems(t, 1));
      Value v = init(t);
      govalue::destroyWords(t, cell_->data());
      v.toWords(t, cell_->data());
    }
    return t == type_ ? cell_ : Cell();
  }

 private:
  std::mutex mu_;
  const Type* type_ = nullptr;
  Cell cell_;
};

// The handler a script installed, so that GetDefaultErrHandlingFunc can hand it back.
std::mutex gHandlerMu;
Value gScriptHandler;

void checkConfig(const Value& c) {
  if (!c.object()) bindings::panicNilDereference();
}

}  // namespace

void variableNatives(gointerp::bind::Registry& r) {
  r.variable("Config", [](const Type* t) {
    static SharedCell shared;
    return shared.get(t, [](const Type* pt) { return Value::ofObject(pt, new ConfigObject()); });
  });
  auto attachView = [](internal::ScriptFuncView& view, auto native) -> gointerp::bind::CellMaker {
    return [&view, native](const Type* t) {
      static SharedCell shared;
      static std::once_flag attached;
      Cell cell = shared.get(t, [&](const Type* sig) { return gointerp::bind::fn(native)(sig); });
      if (cell) std::call_once(attached, [&] { view.attach(cell.get(), cell->data()[0].obj); });
      return cell;
    };
  };
  r.variable("ToFloat64", attachView(ToFloat64().view, [](const Value& v) { return internal::ToFloat64(v); }));
  r.variable("ToFloat64Safe", attachView(ToFloat64Safe().view, [](const Value& v) { return internal::ToFloat64Safe(v); }));
  r.variable("ReadSlice2D", attachView(ReadSlice2D().view, [](const Value& v) { return Slice2DToDataTable(v); }));

  r.fn("cfgSetLogLevel", [](const Value& c, int64_t level) {
    checkConfig(c);
    Config().SetLogLevel(LogLevel(level));
  });
  r.fn("cfgGetLogLevel", [](const Value& c) {
    checkConfig(c);
    return int64_t(Config().GetLogLevel());
  });
  r.fn("cfgSetUseColoredOutput", [](const Value& c, bool on) {
    checkConfig(c);
    Config().SetUseColoredOutput(on);
  });
  r.fn("cfgGetDoesUseColoredOutput", [](const Value& c) {
    checkConfig(c);
    return Config().GetDoesUseColoredOutput();
  });
  r.fn("cfgSetDontPanic", [](const Value& c, bool on) {
    checkConfig(c);
    Config().SetDontPanic(on);
  });
  r.fn("cfgGetDontPanicStatus", [](const Value& c) {
    checkConfig(c);
    return Config().GetDontPanicStatus();
  });
  r.fn("cfgDangerouslyTurnOffThreadSafety", [](const Value& c) {
    checkConfig(c);
    Config().Dangerously_TurnOffThreadSafety();
  });
  r.fn("cfgSetDefaultErrHandlingFunc", [](const Value& c, const Value& fn) {
    checkConfig(c);
    std::lock_guard<std::mutex> lock(gHandlerMu);
    if (!bindings::funcOf(fn)) {
      gScriptHandler = Value();
      Config().SetDefaultErrHandlingFunc(nullptr);
      return;
    }
    gScriptHandler = fn;
    auto handler =
        gointerp::bind::Convert<std::function<void(int64_t, std::string_view, std::string_view, std::string_view)>>::from(
            fn);
    // The error consumer calls the handler on its own thread, maybe after the script's run
    // ended: a failure inside is reported, never allowed to end the process.
    Config().SetDefaultErrHandlingFunc(
        [handler](LogLevel level, std::string_view pkg, std::string_view func, std::string_view msg) {
          try {
            handler(level, pkg, func, msg);
          } catch (const std::exception& e) {
            std::fprintf(stderr, "moxela: the default error handler failed: %s\n", e.what());
          }
        });
  });
  r.add("cfgGetDefaultErrHandlingFunc",
        gointerp::bind::rawTyped([](const Type* sig, std::span<const Value> args) -> std::vector<Value> {
          checkConfig(args[0]);
          std::lock_guard<std::mutex> lock(gHandlerMu);
          const Type* t = sig->results()[0];
          if (Config().GetDefaultErrHandlingFunc() && gScriptHandler.type() == t) return {gScriptHandler};
          return {Value::nilOf(t)};
        }));
}

const Type* configNativeType() { return configRecordType(); }

}  // namespace moxela
