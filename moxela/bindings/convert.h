// How the library's C++ types cross into scripts and back, for the natives of the package tables.
//
// A native is a lambda on C++ types (gointerp/bind/bind.h); these conversions let it take and
// return the library's own types directly:
//   DataList& / DataTable&      a receiver or an argument that must be there: nil panics as Go does
//   DataList* / DataTable*      *DataList / *DataTable, or an IDataList / IDataTable (moxs shorthands
//                               included): nil stays null
//   ListArg / TableArg          an IDataList / IDataTable argument that must be there
//   DataListRef / DataTableRef  results: *DataList / *DataTable (nil stays nil)
//   ErrorInfoRef, std::vector<ErrorInfo>, numbers and index lists, callbacks (Go funcs)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gointerp/bind/bind.h"
#include "govalue/type.h"
#include "govalue/value.h"
#include "moxela/bindings/callback_texts.h"
#include "moxela/datalist.h"
#include "moxela/datatable.h"
#include "moxela/error_buffer.h"

namespace moxela::bindings {

// Go's text for a nil dereference, the panic scripts meet on a nil list or table.
[[noreturn]] void panicNilDereference();

// The list a value stands for: a *DataList, or a value whose embedded field chain holds one
// (the moxs list shorthand). Null for nil and for anything else.
DataList* listOf(const Value& v);
DataTable* tableOf(const Value& v);

// v itself, or the list or table that a shorthand holds: the form the library's own code
// recognises where it takes a value of any kind.
Value libraryValue(const Value& v);

// An IDataList / IDataTable argument that must not be nil.
struct ListArg {
  DataList* list;
};
struct TableArg {
  DataTable* table;
};

// The flags of a "...bool" parameter, contiguous for the library's spans.
struct Flags {
  std::unique_ptr<bool[]> items;
  size_t count = 0;
  std::span<const bool> span() const { return {items.get(), count}; }
};

// The record of an ErrorInfo as scripts see it (Go type t is ErrorInfo).
Value errorInfoRecord(const govalue::Type* t, const ErrorInfo& e);

// A script function as a C++ callback; the callback keeps the function (and its
// interpreter) alive, may run on any thread, and a Go panic inside arrives as govalue::GoPanic.
std::vector<Value> callFunc(const govalue::FuncObj& f, std::span<const Value> args);
govalue::Ref<govalue::FuncObj> funcOf(const Value& v);  // null for a nil func

}  // namespace moxela::bindings

namespace gointerp::bind {

template <>
struct Convert<moxela::DataList> {
  static moxela::DataList& from(const govalue::Value& v);
  static govalue::Value to(const govalue::Type*, moxela::DataList& l) {
    return moxela::dataListValue(moxela::DataListRef(&l));
  }
};
template <>
struct Convert<moxela::DataTable> {
  static moxela::DataTable& from(const govalue::Value& v);
  static govalue::Value to(const govalue::Type*, moxela::DataTable& t) {
    return moxela::dataTableValue(moxela::DataTableRef(&t));
  }
};
template <>
struct Convert<moxela::DataList*> {
  static moxela::DataList* from(const govalue::Value& v) { return moxela::bindings::listOf(v); }
};
template <>
struct Convert<moxela::DataTable*> {
  static moxela::DataTable* from(const govalue::Value& v) { return moxela::bindings::tableOf(v); }
};
template <>
struct Convert<moxela::bindings::ListArg> {
  static moxela::bindings::ListArg from(const govalue::Value& v);
};
template <>
struct Convert<moxela::bindings::TableArg> {
  static moxela::bindings::TableArg from(const govalue::Value& v);
};
template <>
struct Convert<moxela::DataListRef> {
  static govalue::Value to(const govalue::Type* t, const moxela::DataListRef& r);
  static moxela::DataListRef from(const govalue::Value& v) { return moxela::DataListRef(moxela::bindings::listOf(v)); }
};
template <>
struct Convert<moxela::DataTableRef> {
  static govalue::Value to(const govalue::Type* t, const moxela::DataTableRef& r);
  static moxela::DataTableRef from(const govalue::Value& v) {
    return moxela::DataTableRef(moxela::bindings::tableOf(v));
  }
};
template <>
struct Convert<std::vector<moxela::DataListRef>> {
  static std::vector<moxela::DataListRef> from(const govalue::Value& v);
};
template <>
struct Convert<moxela::ErrorInfoRef> {
  static govalue::Value to(const govalue::Type* t, const moxela::ErrorInfoRef& e);
};
template <>
struct Convert<std::shared_ptr<moxela::ErrorInfo>> {
  static govalue::Value to(const govalue::Type* t, const std::shared_ptr<moxela::ErrorInfo>& e) {
    return Convert<moxela::ErrorInfoRef>::to(t, e);
  }
};
template <>
struct Convert<std::vector<moxela::ErrorInfo>> {
  static govalue::Value to(const govalue::Type* t, const std::vector<moxela::ErrorInfo>& es);
};
template <>
struct Convert<std::vector<int64_t>> {
  static std::vector<int64_t> from(const govalue::Value& v);
  static govalue::Value to(const govalue::Type* t, const std::vector<int64_t>& xs);
};
template <>
struct Convert<std::vector<double>> {
  static std::vector<double> from(const govalue::Value& v);
  static govalue::Value to(const govalue::Type* t, const std::vector<double>& xs);
};
template <>
struct Convert<std::optional<std::vector<double>>> {
  static govalue::Value to(const govalue::Type* t, const std::optional<std::vector<double>>& xs);
};
template <>
struct Convert<moxela::bindings::Flags> {
  static moxela::bindings::Flags from(const govalue::Value& v);
};
template <>
struct Convert<std::vector<std::pair<govalue::Value, int64_t>>> {
  static govalue::Value to(const govalue::Type* t, const std::vector<std::pair<govalue::Value, int64_t>>& counts);
};
template <>
struct Convert<std::vector<std::vector<govalue::Value>>> {
  static govalue::Value to(const govalue::Type* t, const std::vector<std::vector<govalue::Value>>& rows);
};
template <>
struct Convert<moxela::ColumnMap> {
  static govalue::Value to(const govalue::Type* t, const moxela::ColumnMap& columns);
};
template <>
struct Convert<std::vector<moxela::RowValueMap>> {
  static std::vector<moxela::RowValueMap> from(const govalue::Value& v);
};
template <>
struct Convert<std::vector<moxela::DataTableSortConfig>> {
  static std::vector<moxela::DataTableSortConfig> from(const govalue::Value& v);
};
// A script function as a C++ callback (predicates, Map, AtomicDo jobs, ...): it keeps the
// function and its interpreter alive and may run on any thread; a nil function panics
// when called, as Go does; a Go panic inside arrives as govalue::GoPanic. Text arguments
// become script strings once per distinct text (a filter passes the same column letters
// and names for every cell).
template <class R, class... A>
struct Convert<std::function<R(A...)>> {
  static std::function<R(A...)> from(const govalue::Value& v) {
    govalue::Ref<govalue::FuncObj> f = moxela::bindings::funcOf(v);
    const govalue::Type* sig = v.type();
    constexpr bool kTexts = (std::is_same_v<std::remove_cvref_t<A>, std::string_view> || ...);
    auto texts = kTexts ? std::make_shared<moxela::bindings::CallbackTexts>() : nullptr;
    return [f, sig, texts](A... a) -> R {
      if (!f) moxela::bindings::panicNilDereference();
      auto params = sig->params();
      size_t i = 0;
      auto arg = [&](const govalue::Type* t, auto&& x) -> govalue::Value {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(x)>, std::string_view>) return texts->get(t, x);
        else return detail::resultValue(t, std::forward<decltype(x)>(x));
      };
      govalue::Value args[sizeof...(A) + 1] = {arg(params[i++], std::forward<A>(a))...};
      govalue::Value result;
      f->callInto(std::span<const govalue::Value>(args, sizeof...(A)),
                  std::span<govalue::Value>(&result, std::is_void_v<R> ? 0 : 1));
      if constexpr (!std::is_void_v<R>) return detail::fromValue<R>(result);
    };
  }
};

template <>
struct Convert<govalue::Ref<govalue::FuncObj>> {
  static govalue::Ref<govalue::FuncObj> from(const govalue::Value& v) { return moxela::bindings::funcOf(v); }
};

}  // namespace gointerp::bind
