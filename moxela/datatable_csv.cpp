// This file implements DataTable::ToCSV: the table's rows written in the CSV form through a 4096-byte buffer.
#include <unistd.h>

#include "govalue/csv.h"
#include "govalue/fmt.h"
#include "govalue/strconv.h"
#include "moxela/datatable.h"
#include "moxela/internal/csv/read_csv.h"

namespace moxela {

namespace {

// The default text form of a cell into out (reusing its storage); nil and missing cells are empty.
void cellText(const Value& v, std::string& out) {
  out.clear();
  const govalue::Type* t = v.type();
  if (!t) return;
  govalue::Kind k = t->kind();
  bool scalar = (k >= govalue::Kind::Bool && k <= govalue::Kind::Float64) || k == govalue::Kind::String;
  if (scalar && t == govalue::types::basic(k)) {  // predeclared types print without consulting methods
    if (k == govalue::Kind::Float64) return govalue::strconv::AppendFloat(out, v.toFloat(), 'g', -1, 64);
    if (k == govalue::Kind::String) return void(out.assign(v.str()));
    if (govalue::isSignedInt(k)) return govalue::strconv::AppendInt(out, v.toInt(), 10);
    if (govalue::isUnsignedInt(k)) return govalue::strconv::AppendUint(out, v.toUint(), 10);
    if (k == govalue::Kind::Bool) return void(out.assign(v.toBool() ? "true" : "false"));
  }
  out = govalue::fmt::toString(v);
}

}  // namespace

Value DataTable::ToCSV(std::string_view path, bool rowNamesAsFirstCol, bool colNamesAsFirstRow, bool withBOM) {
  auto [file, err] = internal::csv::createFile(path);
  if (!file.valid()) return err;
  std::string pathText(path);
  if (withBOM) {
    Value e = internal::csv::writeAll(file.get(), pathText, "\xEF\xBB\xBF");
    if (!e.isNil()) return e;
  }
  Value firstError;
  int fd = file.get();
  govalue::csv::Writer writer([&](std::string_view bytes) -> std::string {
    Value e = internal::csv::writeAll(fd, pathText, bytes);
    if (e.isNil()) return {};
    firstError = e;
    return govalue::fmt::toString(e);
  });
  atomicDo([&](DataTable& t) {
    const auto& cols = t.columns();
    int64_t rows = t.maxColLength();
    std::vector<std::string> record;
    record.reserve(cols.size() + 1);
    if (colNamesAsFirstRow) {
      if (rowNamesAsFirstCol) record.emplace_back();
      for (const auto& c : cols) record.push_back(c->name());
      if (!writer.Write(std::span<const std::string>(record)).empty()) return;
    }
    const RowNameIndexRef& names = t.rowNameIndex();
    size_t lead = rowNamesAsFirstCol ? 1 : 0;
    record.resize(cols.size() + lead);  // the cell strings keep their storage from row to row
    for (int64_t r = 0; r < rows; ++r) {
      if (rowNamesAsFirstCol) {
        const std::string* name = names ? names->nameOf(r) : nullptr;
        record[0].assign(name ? *name : std::string());
      }
      for (size_t c = 0; c < cols.size(); ++c) {
        const internal::core::ValueStore& vs = cols[c]->store();
        if (size_t(r) >= vs.size()) cellText(Value(), record[c + lead]);
        else if (vs.compact()) cellText(vs.at(size_t(r)), record[c + lead]);
        else cellText(vs.generalValues()[size_t(r)], record[c + lead]);
      }
      if (!writer.Write(std::span<const std::string>(record)).empty()) return;
    }
  });
  // The closing flush writes the last records: its failure is reported too, never a silent loss.
  if (firstError.isNil()) writer.Flush();
  return firstError;
}

}  // namespace moxela
