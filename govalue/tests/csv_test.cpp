// CSV reader and writer against Go's encoding/csv outputs, through memory and through a chunked byte source.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "govalue/csv.h"
#include "govalue/json.h"

namespace govalue::csv {
namespace {

// Checks the CSV reader and writer against recorded cases kept as JSON lines, whose inputs and
// fields are hex encoded. Each reader case is run from memory and again through a source that
// hands out a few bytes at a time, and everything observed is gathered in one struct to compare
// with the recorded result. Separate tests cover failing sources and sinks, long fields and
// buffering.
std::string fromHex(std::string_view h) {
  std::string out;
  // A pair is needed for each byte, so 612c gives "a," and an odd last digit is ignored.
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(char(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  return out;
}

// A file that cannot be opened yields an empty vector and no failure here, so callers must check
// the number of cases, or their loops would pass without testing anything.
std::vector<Value> readJsonLines(const std::string& name) {
  std::ifstream in(std::string(BRIMVALE_SOURCE_DIR) + "/govalue/tests/data/csv/" + name, std::ios::binary);
  std::vector<Value> out;
  std::string line;
  while (std::getline(in, line)) {
    auto r = json::Unmarshal(line);
    EXPECT_TRUE(r.ok()) << r.error;
    out.push_back(r.value);
  }
  return out;
}

Value get(const Value& obj, std::string_view key) { return obj.mapGet(Value::String(key)); }
std::string text(const Value& obj, std::string_view key) { return get(obj, key).toString(); }

// A nil list counts as an empty one, so a case without an error record compares equal to an
// untouched vector.
std::vector<std::string> hexList(const Value& list) {
  std::vector<std::string> out;
  if (list.isNilLike()) return out;
  for (int64_t i = 0; i < list.len(); ++i) out.push_back(fromHex(list.index(i).str()));
  return out;
}

// An empty setting becomes 0, which configure then stores over whatever default the reader had.
Rune firstRune(const std::string& s) { return s.empty() ? 0 : utf8::DecodeRune(s).rune; }

// What one run over an input shows. positions runs parallel to records, with one pair per field,
// and errRecord is filled only when the run ends in an error.
struct Outcome {
  std::vector<std::vector<std::string>> records;
  std::vector<std::vector<std::pair<int64_t, int64_t>>> positions;
  std::string err;
  std::vector<std::string> errRecord;
  int64_t offset = 0;
};

// Reads until end of input or the first error, keeping the records that came before it.
Outcome runReader(Reader& r) {
  Outcome o;
  std::vector<std::string> rec;
  for (;;) {
    Reader::Status s = r.Read(rec);
    if (s == Reader::Status::Eof) break;
    if (s == Reader::Status::Error) {
      o.err = r.error().Error();
      // Whatever Read left in rec at the error is kept apart from the complete records.
      o.errRecord = rec;
      break;
    }
    o.records.push_back(rec);
    auto& ps = o.positions.emplace_back();
    // Positions are fetched before the next Read, while the reader still stands at this record.
    for (std::size_t i = 0; i < rec.size(); ++i) ps.push_back(r.FieldPos(i));
  }
  o.offset = r.InputOffset();
  return o;
}

void configure(Reader& r, const Value& c) {
  r.Comma = firstRune(text(c, "comma"));
  r.Comment = firstRune(text(c, "comment"));
  r.FieldsPerRecord = int(get(c, "fpr").toFloat());
  r.LazyQuotes = get(c, "lazy").toBool();
  r.TrimLeadingSpace = get(c, "trim").toBool();
}

// A source handing out at most `step` bytes per read, so lines and quoted fields straddle refills.
ByteSource chunked(std::string data, std::size_t step) {
  // The lambda is not mutable, so its progress must live behind a pointer; copies of the source
  // then also share one position.
  auto pos = std::make_shared<std::size_t>(0);
  return [data = std::move(data), step, pos](char* buf, std::size_t cap) {
    std::size_t n = std::min({step, cap, data.size() - *pos});
    std::copy_n(data.data() + *pos, n, buf);
    *pos += n;
    // The end flag is computed after the advance, so it arrives with the last bytes. Ten bytes in
    // steps of 3 come as 3, 3, 3 and 1, and the fourth call reports the end.
    return SourceChunk{n, *pos == data.size(), {}};
  };
}

TEST(CsvReader, MatchesGoOnEveryCase) {
  auto cases = readJsonLines("reader.jsonl");
  ASSERT_GT(cases.size(), 50u);
  for (const Value& c : cases) {
    std::string in = fromHex(text(c, "in"));
    Outcome want;
    Value recs = get(c, "records"), poss = get(c, "positions");
    for (int64_t i = 0; i < recs.len(); ++i) {
      want.records.push_back(hexList(recs.index(i)));
      auto& ps = want.positions.emplace_back();
      Value p = poss.index(i);
      for (int64_t j = 0; j < p.len(); ++j)
        ps.emplace_back(int64_t(p.index(j).index(0).toFloat()), int64_t(p.index(j).index(1).toFloat()));
    }
    want.err = text(c, "err");
    want.errRecord = hexList(get(c, "errRecord"));
    want.offset = int64_t(get(c, "offset").toFloat());

    // Step 0 stands for reading straight from memory; 1 and 3 go through the chunked source and
    // must give the same outcome.
    for (std::size_t step : {std::size_t(0), std::size_t(1), std::size_t(3)}) {
      std::unique_ptr<Reader> r = step == 0 ? std::make_unique<Reader>(std::string_view(in))
                                            : std::make_unique<Reader>(chunked(in, step), 16);
      configure(*r, c);
      Outcome got = runReader(*r);
      SCOPED_TRACE(testing::Message() << "input " << ::testing::PrintToString(in) << " step " << step);
      EXPECT_EQ(got.records, want.records);
      EXPECT_EQ(got.positions, want.positions);
      EXPECT_EQ(got.err, want.err);
      // For a bad delimiter the record left behind is not compared; for other errors it must
      // match.
      if (!want.err.empty() && want.err != "csv: invalid field or comment delimiter") {
        EXPECT_EQ(got.errRecord, want.errRecord);
      }
      EXPECT_EQ(got.offset, want.offset);
    }
  }
}

TEST(CsvReader, ReadAllStopsAtTheFirstErrorWithNoRecords) {
  std::vector<std::vector<std::string>> records;
  Reader ok("a,b\n\nc,d\n");
  EXPECT_EQ(ok.ReadAll(records), Reader::Status::Ok);
  EXPECT_EQ(records, (std::vector<std::vector<std::string>>{{"a", "b"}, {"c", "d"}}));
  Reader bad("a,b\nc,d\ne\n");
  // records still holds two rows from the run above, so the check that it is empty also proves
  // that ReadAll clears old content.
  EXPECT_EQ(bad.ReadAll(records), Reader::Status::Error);
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(bad.error().Error(), "record on line 3: wrong number of fields");
}

TEST(CsvReader, SourceFailureEndsTheRecordWithItsText) {
  bool first = true;
  Reader r([&](char* buf, std::size_t) {
    if (!first) return SourceChunk{0, false, "disk gone"};
    first = false;
    // Six bytes hold one whole line and the start of a second, so the failure on the next call
    // strikes in the middle of a record.
    std::copy_n("a,b\nc,", 6, buf);
    return SourceChunk{6, false, {}};
  });
  std::vector<std::string> rec;
  ASSERT_EQ(r.Read(rec), Reader::Status::Ok);
  EXPECT_EQ(r.Read(rec), Reader::Status::Error);
  EXPECT_EQ(r.error().Error(), "disk gone");
}

TEST(CsvReader, LongQuotedFieldAcrossManyRefills) {
  std::string big(100000, 'x');
  // A line break inside the quotes must stay part of the field and not end the record.
  big[5000] = '\n';
  std::string in = "\"" + big + "\",tail\r\nnext,row\n";
  // The input is 100018 bytes long, so at 977 per call it takes at least 103 calls to deliver.
  Reader r(chunked(in, 977), 64);
  std::vector<std::string> rec;
  ASSERT_EQ(r.Read(rec), Reader::Status::Ok);
  EXPECT_EQ(rec, (std::vector<std::string>{big, "tail"}));
  ASSERT_EQ(r.Read(rec), Reader::Status::Ok);
  EXPECT_EQ(rec, (std::vector<std::string>{"next", "row"}));
  EXPECT_EQ(r.Read(rec), Reader::Status::Eof);
}

TEST(CsvWriter, MatchesGoOnEveryFieldShape) {
  auto cases = readJsonLines("writer.jsonl");
  ASSERT_GT(cases.size(), 10u);
  for (const Value& c : cases) {
    std::vector<std::string> rec = hexList(get(c, "record"));
    std::string out;
    Writer w([&](std::string_view b) {
      out.append(b);
      // An empty string from the sink means success; any other text is the failure.
      return std::string();
    });
    w.Comma = firstRune(text(c, "comma"));
    w.UseCRLF = get(c, "crlf").toBool();
    EXPECT_EQ(w.Write(std::span<const std::string>(rec)), "");
    // Small records stay in the writer's buffer, so out is complete only after the flush.
    w.Flush();
    EXPECT_EQ(out, fromHex(text(c, "out"))) << "comma " << text(c, "comma");
  }
}

TEST(CsvWriter, BuffersAndKeepsTheFirstSinkFailure) {
  int calls = 0;
  Writer w([&](std::string_view) {
    ++calls;
    return std::string("no space left on device");
  });
  std::vector<std::string> small{"a", "b"};
  EXPECT_EQ(w.Write(std::span<const std::string>(small)), "");  // still in the buffer
  EXPECT_EQ(calls, 0);
  std::vector<std::string> big{std::string(5000, 'x')};
  // The 5000 byte field no longer fits in the buffer, which forces the first sink call and brings
  // its failure to light.
  EXPECT_EQ(w.Write(std::span<const std::string>(big)), "no space left on device");
  // The failure sticks: this small record would fit, yet Write returns the first error, and the
  // call count below shows the sink was not tried again.
  EXPECT_EQ(w.Write(std::span<const std::string>(small)), "no space left on device");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(w.Error(), "no space left on device");

  Writer bad([](std::string_view) { return std::string(); });
  // A line break cannot separate fields, so Write must refuse it even though this sink succeeds.
  bad.Comma = '\n';
  EXPECT_EQ(bad.Write(std::span<const std::string>(small)), "csv: invalid field or comment delimiter");
}

}  // namespace
}  // namespace govalue::csv
