// This file implements DataTable::ToCSV: the table's rows written in the CSV form through a 4096-byte buffer.
#include <unistd.h>

#include "govalue/csv.h"
#include "govalue/fmt.h"
#include "moxela/datatable.h"
#include "moxela/internal/csv/read_csv.h"

namespace moxela {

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
    for (int64_t r = 0; r < rows; ++r) {
      record.clear();
      if (rowNamesAsFirstCol) {
        const std::string* name = names ? names->nameOf(r) : nullptr;
        record.push_back(name ? *name : std::string());
      }
      for (const auto& c : cols) {
        const auto& vs = c->values();
        if (size_t(r) >= vs.size() || vs[size_t(r)].isNil()) {
          record.emplace_back();
        } else {
          record.push_back(govalue::fmt::toString(vs[size_t(r)]));
        }
      }
      if (!writer.Write(std::span<const std::string>(record)).empty()) return;
    }
  });
  Value result = firstError;
  // The closing flush's failure is not part of the result, as with a deferred flush.
  writer.Flush();
  return result;
}

}  // namespace moxela
