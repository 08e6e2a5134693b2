// Table input and output beside pandas (tableio_pandas.py) on the files of tableio_data.py: read a
// CSV of mixed columns and write it back, read a JSON array of records and write it back. Results:
// rows and column sums of the table read, or of the written file read back.
#include <memory>
#include <stdexcept>

#include "bench/peer/peer_task.h"
#include "moxela/init.h"
#include "moxela/read.h"

namespace {

using bench::peer::number_text;

moxela::DataTableRef read_csv(const std::string& path) {
  auto [t, err] = moxela::ReadCSV_File(path, false, true, std::vector<std::string>{"utf-8"});
  if (!t) throw std::runtime_error("cannot read " + path);
  return t;
}

moxela::DataTableRef read_json(const std::string& path) {
  auto [t, err] = moxela::ReadJSON_File(path);
  if (!t) throw std::runtime_error("cannot read " + path);
  return t;
}

// Rows, the sums of id, price, qty and score, and the count of true "active" values.
std::string checks(const moxela::DataTableRef& t) {
  std::string out = std::to_string(t->NumRows());
  for (const char* column : {"id", "price", "qty", "score"}) {
    double sum = 0;
    for (double v : t->GetColByName(column)->ToF64Slice()) sum += v;
    out += " " + number_text(sum);
  }
  int64_t active = 0;
  for (const std::string& v : t->GetColByName("active")->ToStringSlice()) active += v == "true";
  return out + " " + std::to_string(active);
}

using Reader = moxela::DataTableRef (*)(const std::string&);

bench::peer::TaskMaker read_task(std::string file, Reader reader) {
  return [=](const std::string& data) {
    moxela::EnsureStarted();
    auto last = std::make_shared<moxela::DataTableRef>();
    return bench::peer::Work{[=] { *last = reader(data + "/" + file); }, [=] { return checks(*last); }};
  };
}

}  // namespace

int main(int argc, char** argv) {
  return bench::peer::run_tasks(
      argc, argv,
      {{"read_csv", read_task("mixed.csv", read_csv)},
       {"read_json", read_task("records.json", read_json)},
       {"write_csv",
        [](const std::string& data) {
          moxela::EnsureStarted();
          auto t = read_csv(data + "/mixed.csv");
          std::string out = data + "/mixed.ours.csv";
          return bench::peer::Work{[=] {
                                     if (!t->ToCSV(out, false, true, false).isNil()) throw std::runtime_error("write failed");
                                   },
                                   [=] { return checks(read_csv(out)); }};
        }},
       {"write_json", [](const std::string& data) {
          moxela::EnsureStarted();
          auto t = read_json(data + "/records.json");
          std::string out = data + "/records.ours.json";
          return bench::peer::Work{[=] {
                                     if (!t->ToJSON(out, true).isNil()) throw std::runtime_error("write failed");
                                   },
                                   [=] { return checks(read_json(out)); }};
        }}});
}
