// Tests that arrays of JSON objects read in pieces side by side into columns give exactly the table that
// appending the rows one by one makes, and give up on the same texts, however small the pieces are.
#include <gtest/gtest.h>

#include <random>

#include "moxela/internal/json_records.h"
#include "moxela/read.h"
#include "moxela/tests/read_test_support.h"

namespace moxela {
namespace {

using testing::typedTable;

std::string byRows(std::string_view text) {
  auto rows = internal::scanRecordRows(text);
  if (!rows) return "none";
  DataTableRef t = NewDataTable();
  for (RowValueMap& row : *rows) t->AppendRowsByColName(std::span<const RowValueMap>(&row, 1));
  return typedTable(*t);
}

std::string inPieces(std::string_view text, size_t chunkBytes) {
  auto records = internal::scanRecordColumns(text, chunkBytes);
  if (!records) return "none";
  DataTableRef t = NewDataTable();
  t->atomicDo([&](DataTable& tt) {
    for (size_t j = 0; j < records->names.size(); ++j) {
      DataListRef list = NewDataList();  // the cells as they are: a nested array stays one cell
      list->values() = std::move(records->columns[j]);
      list->setName(records->names[j]);
      tt.columns().push_back(list);
    }
  });
  return typedTable(*t);
}

void expectSameInPieces(std::string_view text) {
  std::string want = byRows(text);
  for (size_t chunk : {1, 2, 5, 16, 1 << 20}) EXPECT_EQ(inPieces(text, chunk), want) << "pieces of " << chunk << ": " << text;
}

// Records with keys coming and going, nested values and strings that look like element boundaries.
std::string mixedRecords(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  const char* values[] = {"1", "-2.5e3", "true", "null", "\"},{\\\"k\\\":1}\"", "\"\\\\\"", "[{\"p\":1},{\"q\":[2]}]",
                          "{\"i\":{\"j\":\"},{\"}}", "\"caf\\u00e9\"", "\"x\""};
  std::string out = "[";
  for (size_t r = 0; r < n; ++r) {
    out += r ? (rng() % 2 ? ",\n  " : ",") : "";
    if (rng() % 15 == 0) {
      out += rng() % 2 ? "null" : "{}";
      continue;
    }
    out += "{";
    int fields = 0;
    for (const char* key : {"id", "name", "a", "b", "late"}) {
      if (rng() % 3 == 0 || (key[0] == 'l' && r < n / 2)) continue;
      out += std::string(fields++ ? ", " : "") + "\"" + key + "\": " + values[rng() % 10];
    }
    out += "}";
  }
  return out + "\n]\n";
}

TEST(JSONPieces, RecordsReadAlikeInAnyPieces) {
  const std::string_view texts[] = {
      "[]",
      " [ ] ",
      "[{}]",
      "[null]",
      "[null, {\"a\":1}, {}]",
      "[{}, null, {\"a\":1}, null, {}]",
      "[{\"a\":1},{\"b\":2},{\"a\":3,\"c\":4}]",
      "[{\"a\":1,\"a\":2,\"b\":3}]",
      "[{\"s\":\"x},{y\"},{\"n\":[{\"p\":1},{\"q\":2}]},{\"o\":{\"i\":{\"j\":[1,2]}}}]",
      "[{\"s\":\"a\\\"},{\\\"b\"},{\"t\":\"\\\\\"},{\"u\":\"\\u0041\xff\"}]",
      "[{\"n\":-0,\"m\":1.5,\"t\":true,\"f\":false,\"z\":null}]",
  };
  for (std::string_view text : texts) expectSameInPieces(text);
  expectSameInPieces(mixedRecords(200, 1));
  expectSameInPieces(mixedRecords(200, 2));
}

TEST(JSONPieces, OtherDocumentsAndBadTextsAreLeftToTheDecoder) {
  const std::string_view texts[] = {
      "[{\"a\":1},]", "[{\"a\":1} {\"b\":2}]", "[{\"a\":1}", "[{\"a\":}]", "{\"a\":1}", "[{\"a\":1}] x",
      "[{\"a\":1}]]", "[{\"a\":1e400}]", "[1, {\"a\":1}]", "[{\"a\":1},\n{\"b\":\"open}]",
  };
  for (std::string_view text : texts) {
    EXPECT_EQ(byRows(text), "none") << text;
    for (size_t chunk : {1, 3, 1 << 20}) EXPECT_EQ(inPieces(text, chunk), "none") << text;
  }
  // A bad record deep in a long document.
  std::string text = mixedRecords(150, 3);
  text.insert(text.size() / 2, "\"");
  EXPECT_EQ(byRows(text), "none");
  EXPECT_EQ(inPieces(text, 4), "none");
}

TEST(JSONPieces, ReadJSONFileGivesTheRowByRowTable) {
  testing::TempDir dir;
  std::string text = mixedRecords(300, 4);
  auto [t, err] = ReadJSON_File(dir.file("records.json", text));
  ASSERT_TRUE(err.isNil()) << govalue::fmt::toString(err);
  EXPECT_EQ(typedTable(*t), byRows(text));
}

}  // namespace
}  // namespace moxela
