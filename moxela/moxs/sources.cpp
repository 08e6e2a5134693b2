// This file implements the file sources of the table shorthand's From.
#include "moxela/moxs/sources.h"

#include <string>

#include "govalue/fmt.h"
#include "moxela/moxs/shapes.h"

namespace moxela::moxs {

namespace {

// Field i of a record value.
Value member(const Value& record, size_t i) { return record.field(i); }

}  // namespace

// Fields are read by position, so this depends on the record's order: path, text, options, with
// the two name flags ahead of the encoding inside the options.
ReadResult readCSVSource(const Value& csv) {
  std::string path = member(csv, 0).toString();
  Value opts = member(csv, 2);
  bool firstCol2RowNames = member(opts, 0).toBool();
  bool firstRow2ColNames = member(opts, 1).toBool();
  // The encoding option is not consulted for text held in memory.
  if (path.empty()) return ReadCSV_String(member(csv, 1).str(), firstCol2RowNames, firstRow2ColNames);
  std::string encoding = member(opts, 2).toString();
  std::string encodings[] = {encoding.empty() ? std::string("auto") : encoding};
  return ReadCSV_File(path, firstCol2RowNames, firstRow2ColNames, encodings);
}

ReadResult readJSONSource(const Value& json) {
  std::string path = member(json, 0).toString();
  // A set path wins even when the record also carries bytes.
  if (!path.empty()) return ReadJSON_File(path);
  return ReadJSON(member(json, 1));
}

ReadResult readExcelSource(const Value& excel) {
  std::string path = member(excel, 0).toString();
  // If the log returns, the reader below is still called, with the empty path.
  if (path.empty()) internal::fatal("From", "Excel FilePath cannot be empty");
  Value opts = member(excel, 2);
  return ReadExcelSheet(path, member(excel, 1).str(), member(opts, 0).toBool(), member(opts, 1).toBool());
}

}  // namespace moxela::moxs
