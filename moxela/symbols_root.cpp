// This file implements the root package's table for scripts: its package functions and its entry in Symbols.
#include <algorithm>

#include "gointerp/bind/values.h"
#include "govalue/time_value.h"
#include "moxela/bindings/convert.h"
#include "moxela/bindings/symbols.h"
#include "moxela/config.h"
#include "moxela/datalist.h"
#include "moxela/datatable.h"
#include "moxela/error_buffer.h"
#include "moxela/logger.h"
#include "moxela/read.h"
#include "moxela/reshape.h"
#include "moxela/show.h"
#include "moxela/symbols_natives.h"
#include "moxela/utils.h"

namespace moxela {

namespace {

using govalue::Type;

// A value of a script type with its own range display (Show takes anything that has ShowRange).
class ScriptShowable final : public Showable {
 public:
  // Keeps its own handle on the value but only borrows the method. The caller must have checked
  // that the method has an implementation and exactly one parameter, as show does, because
  // ShowRange relies on both.
  ScriptShowable(Value v, const govalue::Method* m) : v_(std::move(v)), m_(m) {}
  // Calls the script's method with the receiver first and the whole range packed into one slice of
  // the type its parameter declares. A range of two values therefore arrives as one slice of
  // length 2. Results of the call are dropped.
  void ShowRange(std::span<const Value> range) override {
    Value args[] = {v_, gointerp::bind::makeSlice(m_->sig->params()[0], range)};
    m_->impl->call(args);
  }

 private:
  Value v_;
  const govalue::Method* m_;
};

// Picks a display by going from the library's own types to script types backed by a list or table,
// then to types with a ShowRange method. Nil values leave in the first branch, so the later steps
// can use the value's type.
void show(std::string_view label, const Value& obj, const std::vector<Value>& range) {
  // Lists and tables, nil ones included, have the library's own displays.
  if (obj.isNil() || obj.type() == dataListType() || obj.type() == dataTableType()) return Show(label, obj, range);
  // A null from listOf means that no list stands behind the value, and the table is tried next. A
  // script type built on a list is thus shown as that list, even if it has a ShowRange of its own.
  if (DataList* l = bindings::listOf(obj)) return Show(label, dataListValue(DataListRef(l)), range);
  if (DataTable* t = bindings::tableOf(obj)) return Show(label, dataTableValue(DataTableRef(t)), range);
  // The test that follows guards ScriptShowable, which reads the first parameter's type and calls
  // the implementation without checking again.
  const govalue::Method* m = obj.type()->findMethod("ShowRange");
  // A shorthand whose list or table is missing shows as a missing list.
  if (!m || !m->impl || m->sig->params().size() != 1) return Show(label, Value::nilOf(dataListType()), range);
  // Lives on the stack and is passed by address, so it is valid only until this function returns.
  ScriptShowable s(obj, m);
  Show(label, &s, range);
}

// Scripts receive the level as a plain integer. The pair is taken by value so that its text can be
// moved out instead of copied.
std::pair<int64_t, std::string> levelAndText(std::pair<LogLevel, std::string> p) {
  return {int64_t(p.first), std::move(p.second)};
}

// Gives one pointer per element in the same order. An element without a list leaves a null in its
// place, so positions still match the script's slice. The pointers are borrowed, so v must stay
// alive while they are used.
std::vector<IDataList*> listsOf(const Value& v) {
  std::vector<IDataList*> out;
  for (const Value& e : gointerp::bind::elementsOf(v)) out.push_back(bindings::listOf(e));
  return out;
}

}  // namespace

// Registers the package-level functions. Enums such as LogLevel and ErrPoppingMode cross the
// border as int64_t and are cast here without a range check.
void packageFunctionNatives(gointerp::bind::Registry& r) {
  // Builds a temporary ErrorInfo from its parts so that scripts get the same text as the library's
  // own Error method produces.
  r.fn("errorInfoText", [](int64_t level, std::string_view pkg, std::string_view fn, std::string_view message) {
    ErrorInfo e;
    e.Level = LogLevel(level);
    e.PackageName = pkg;
    e.FuncName = fn;
    e.Message = message;
    return e.Error();
  });
  r.fn("NewDataList", [](std::vector<Value> values) { return NewDataList(values); });
  r.fn("NewDataTable", [](std::vector<DataListRef> lists) { return NewDataTable(lists); });
  r.fn("show", [](std::string_view label, const Value& obj, std::vector<Value> range) { show(label, obj, range); });
  r.fn("ReadCSV_String", [](std::string_view text, bool rowNames, bool colNames) {
    return ReadCSV_String(text, rowNames, colNames);
  });
  r.fn("ReadCSV_File", [](std::string_view path, bool rowNames, bool colNames, std::vector<std::string> encodings) {
    return ReadCSV_File(path, rowNames, colNames, encodings);
  });
  r.fn("ReadExcelSheet", [](std::string_view path, std::string_view sheet, bool rowNames, bool colNames) {
    return ReadExcelSheet(path, sheet, rowNames, colNames);
  });
  r.fn("ReadJSON", [](const Value& data) { return ReadJSON(data); });
  r.fn("ReadJSON_File", [](std::string_view path) { return ReadJSON_File(path); });
  r.fn("Slice2DToDataTable", [](const Value& data) { return Slice2DToDataTable(data); });
  r.fn("DetectEncoding", [](std::string_view path) { return DetectEncoding(path); });
  r.fn("ConvertLongDataToWide",
       [](const Value& data, const Value& factor, const Value& independents, const Value& aggregate) {
         std::vector<IDataList*> ind = listsOf(independents);
         // Stays default-constructed when the script gives no function, and is handed to the
         // library in that state.
         AggregateFunc agg;
         if (bindings::funcOf(aggregate)) {
           auto g = gointerp::bind::Convert<std::function<double(std::vector<double>)>>::from(aggregate);
           // The script's function takes a vector while the library offers a span, so each call
           // copies the numbers. g is captured by value because agg is used after this block has
           // ended.
           agg = [g](std::span<const double> xs) { return g(std::vector<double>(xs.begin(), xs.end())); };
         }
         return ConvertLongDataToWide(bindings::listOf(data), bindings::listOf(factor), ind, agg);
       });
  // Makes one native per log function so that the argument conversion is written once. The
  // function pointer is captured by value, so the returned lambda does not depend on this call.
  auto logWith = [](void (*log)(std::string_view, std::string_view, std::string_view, std::span<const Value>)) {
    return [log](std::string_view pkg, std::string_view fn, std::string_view msg, std::vector<Value> args) {
      log(pkg, fn, msg, args);
    };
  };
  r.fn("LogDebug", logWith(vLogDebug));
  r.fn("LogInfo", logWith(vLogInfo));
  r.fn("LogWarning", logWith(vLogWarning));
  r.fn("LogFatal", logWith(vLogFatal));

  r.fn("PopError", [](int64_t mode) { return levelAndText(PopError(ErrPoppingMode(mode))); });
  r.fn("PopErrorByPackageName", [](std::string_view pkg, int64_t mode) {
    return levelAndText(PopErrorByPackageName(pkg, ErrPoppingMode(mode)));
  });
  r.fn("PopErrorByFuncName", [](std::string_view pkg, std::string_view fn, int64_t mode) {
    return levelAndText(PopErrorByFuncName(pkg, fn, ErrPoppingMode(mode)));
  });
  r.fn("PopErrorAndCallback",
       [](int64_t mode, std::function<void(int64_t, std::string_view, std::string_view, std::string_view)> cb) {
         // cb is captured by reference, so this lambda is good only while the native runs. A
         // handler that is kept for later must be captured by value instead.
         PopErrorAndCallback(ErrPoppingMode(mode), [&cb](LogLevel level, std::string_view pkg, std::string_view fn,
                                                         std::string_view msg) { cb(level, pkg, fn, msg); });
       });
  r.fn("PeekError", [](int64_t mode) { return PeekError(ErrPoppingMode(mode)); });
  r.fn("PopErrorInfo", [](int64_t mode) { return PopErrorInfo(ErrPoppingMode(mode)); });
  r.fn("GetAllErrors", [] { return GetAllErrors(); });
  r.fn("PopAllErrors", [] { return PopAllErrors(); });
  r.fn("GetErrorsByLevel", [](int64_t level) { return GetErrorsByLevel(LogLevel(level)); });
  r.fn("GetErrorsByPackage", [](std::string_view pkg) { return GetErrorsByPackage(pkg); });
  r.fn("ClearErrors", [] { ClearErrors(); });
  r.fn("GetErrorCount", [] { return GetErrorCount(); });
  r.fn("HasError", [] { return HasError(); });
  r.fn("HasErrorAboveLevel", [](int64_t level) { return HasErrorAboveLevel(LogLevel(level)); });
  r.fn("SetDefaultConfig", [] { SetDefaultConfig(); });

  r.fn("ParseColIndex", [](std::string_view letters) { return ParseColIndex(letters); });
  r.fn("CalcColIndex", [](int64_t number) { return CalcColIndex(number); });
  r.fn("SliceToF64", [](std::vector<Value> values) { return SliceToF64(values); });
  r.fn("ProcessData", [](const Value& data) { return ProcessData(data); });
  r.fn("IsNumeric", [](const Value& v) { return IsNumeric(v); });
  r.fn("sqrtRat", [](std::string_view x) {
    mpq_class q(std::string(x), 10);
    // GMP does not reduce a fraction read from text, yet its arithmetic expects lowest terms:
    // "8/18" has to become 4/9 before the root is taken.
    q.canonicalize();
    return SqrtRat(q).get_str();
  });
  r.fn("SortTimes", [](const Value& times) {
    // Sorted in place: the script's own slice changes.
    std::vector<Value> items = gointerp::bind::elementsOf(times);
    // The times are unpacked, sorted as native values and written back by index. Slots 0, 1, 2
    // holding the third, first and second time end up holding first, second, third.
    std::vector<govalue::gotime::Time> ts;
    ts.reserve(items.size());
    for (const Value& t : items) ts.push_back(govalue::timeOf(t));
    SortTimes(ts);
    for (size_t i = 0; i < ts.size(); ++i) gointerp::bind::setElement(times, int64_t(i), govalue::timeValue(ts[i]));
  });
}

// Pairs each name with a function that yields the type, not with the type itself, so no type has
// to be made during static initialisation.
const gointerp::stdlib::NativeType kRootNativeTypes[] = {
    {"DataList", dataListRecordType},
    {"DataTable", dataTableRecordType},
    {"configStruct", configNativeType},
};

// Only describes the package: nothing is registered until the lambda is called with a registry.
bindings::PackageNatives rootSymbols() {
  return {"",
          [](gointerp::bind::Registry& r) {
            // All five groups fill the same registry, so names must differ across them. Prefixes
            // help here: "show" is the package function and "dlShow" the list method.
            packageFunctionNatives(r);
            variableNatives(r);
            dataListNatives(r);
            dataTableNatives(r);
            sqlNatives(r);
          },
          kRootNativeTypes};
}

}  // namespace moxela
