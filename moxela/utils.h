// Value helpers of the root package: conversion variables, column letters,
// list-like inputs, exact rational helpers, numeric test and time sorting.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "govalue/time.h"
#include "govalue/value.h"
#include "moxela/internal/script_view.h"
#include "moxela/internal/utils.h"

namespace moxela {

using ToFloat64Func = std::function<double(const govalue::Value&)>;
using ToFloat64SafeFunc = std::function<std::pair<double, bool>(const govalue::Value&)>;

// The writable conversion variables. List operations read them at each use;
// while a variable holds its initial helper, readers take an inline fast path.
// Scripts reach each through `view`: a function a script assigns is what readers call.
class ToFloat64Var {
 public:
  void set(ToFloat64Func fn);  // empty restores the initial helper
  ToFloat64Func get() const;
  bool isDefault() const { return current_.load(std::memory_order_acquire) == nullptr && view.unchanged(); }
  double operator()(const govalue::Value& v) const {
    const ToFloat64Func* f = current_.load(std::memory_order_acquire);
    if (f) return (*f)(v);
    return view.unchanged() ? internal::ToFloat64(v) : callScript(v);
  }
  internal::ScriptFuncView view;

 private:
  double callScript(const govalue::Value& v) const;
  std::atomic<const ToFloat64Func*> current_{nullptr};
};

class ToFloat64SafeVar {
 public:
  void set(ToFloat64SafeFunc fn);
  ToFloat64SafeFunc get() const;
  bool isDefault() const { return current_.load(std::memory_order_acquire) == nullptr && view.unchanged(); }
  std::pair<double, bool> operator()(const govalue::Value& v) const {
    const ToFloat64SafeFunc* f = current_.load(std::memory_order_acquire);
    if (!f && !view.unchanged()) return callScript(v);
    if (!f) {
      if (internal::isBuiltinNumber(v)) return {internal::builtinNumberAsFloat(v), true};
      return {0, false};
    }
    return (*f)(v);
  }
  internal::ScriptFuncView view;

 private:
  std::pair<double, bool> callScript(const govalue::Value& v) const;
  std::atomic<const ToFloat64SafeFunc*> current_{nullptr};
};

ToFloat64Var& ToFloat64();
ToFloat64SafeVar& ToFloat64Safe();

std::pair<int64_t, bool> ParseColIndex(std::string_view letters);
std::pair<std::string, bool> CalcColIndex(int64_t index);
std::vector<double> SliceToF64(std::span<const govalue::Value> values);
// A list, array, pointer to one, or IDataList as values; (empty, 0) with a warning otherwise.
std::pair<std::vector<govalue::Value>, int64_t> ProcessData(const govalue::Value& data);
mpq_class SqrtRat(const mpq_class& x);
mpq_class PowRat(const mpq_class& x, int64_t n);
bool IsNumeric(const govalue::Value& v);
void SortTimes(std::span<govalue::gotime::Time> times);

}  // namespace moxela
