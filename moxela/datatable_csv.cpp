// This file implements DataTable::ToCSV: the table's rows written in the CSV form through a 4096-byte buffer.
#include <unistd.h>

#include "govalue/csv.h"
#include "govalue/fmt.h"
#include "govalue/strconv.h"
#include "moxela/datatable.h"
#include "moxela/internal/csv/read_csv.h"

namespace moxela {

namespace {

// The default text form of a cell of type t held in payload word w into out (reusing its storage), for the
// predeclared scalar types and nil (empty); false for the types that print through fmt.
bool plainCellText(const govalue::Type* t, govalue::Word w, std::string& out) {
  out.clear();
  if (!t) return true;
  govalue::Kind k = t->kind();
  bool scalar = (k >= govalue::Kind::Bool && k <= govalue::Kind::Float64) || k == govalue::Kind::String;
  if (!scalar || t != govalue::types::basic(k)) return false;  // named types may have their own String method
  if (k == govalue::Kind::Float64) govalue::strconv::AppendFloat(out, w.f, 'g', -1, 64);
  else if (k == govalue::Kind::String) out.assign(govalue::strView(w));
  else if (govalue::isSignedInt(k)) govalue::strconv::AppendInt(out, w.i, 10);
  else if (govalue::isUnsignedInt(k)) govalue::strconv::AppendUint(out, w.u, 10);
  else if (k == govalue::Kind::Bool) out.assign(w.u != 0 ? "true" : "false");
  else return false;
  return true;
}

// The text of row r of a column (empty past its end), read in place.
void cellText(const internal::core::ValueStore& vs, size_t r, std::string& out) {
  if (r >= vs.size()) return out.clear();
  if (vs.compact()) {
    if (!plainCellText(vs.compactType(), vs.words()[r], out)) out = govalue::fmt::toString(vs.at(r));
    return;
  }
  const Value& v = vs.generalValues()[r];
  if (!plainCellText(v.type(), v.word(), out)) out = govalue::fmt::toString(v);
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
        cellText(cols[c]->store(), size_t(r), record[c + lead]);
      }
      if (!writer.Write(std::span<const std::string>(record)).empty()) return;
    }
  });
  // The closing flush writes the last records: its failure is reported too, never a silent loss.
  if (firstError.isNil()) writer.Flush();
  return firstError;
}

}  // namespace moxela
