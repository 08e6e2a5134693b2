// This file implements the steps shared by the csvxl operations: filling a sheet from a CSV file, writing a
// sheet to a CSV file, and the name and folder rules around them.
#include "moxela/csvxl/sheet_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cerrno>
#include <filesystem>

#include "govalue/csv.h"
#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "moxela/internal/csv/read_csv.h"
#include "moxela/internal/encoding.h"
#include "moxela/internal/utils.h"
#include "moxela/logger.h"
#include "moxela/read.h"

namespace moxela::csvxl::detail {

namespace {

using internal::Errorf;
using internal::csv::pathError;

// A sheet filled from CSV picks its decoding by the name alone; "utf-8" has no test of its own here, so
// only the other rows of the table decide (a name is used exactly as given).
internal::Decoding sheetDecodingFor(std::string_view name) {
  // Looks for pieces of the name, in lower case: "gbk", "gb2312" and "gb18030" all decode as
  // GB18030, and "utf-16le" as UTF16. A name that matches nothing, such as "Big5" with its
  // capital, gets no decoding.
  if (name.find("big5") != std::string_view::npos) return internal::Decoding::Big5;
  if (name.find("gb") != std::string_view::npos) return internal::Decoding::GB18030;
  if (name.find("utf-16") != std::string_view::npos || name.find("utf16") != std::string_view::npos)
    return internal::Decoding::UTF16;
  return internal::Decoding::None;
}

// A name beside the target that no other writer picks: the process id and a counter.
std::string tempSibling(std::string_view target) {
  // The counter is atomic so that threads writing at once get different numbers, and the process
  // id separates processes. For out/a.csv in process 812 the first name is out/a.csv.tmp-812-0;
  // sharing the target's folder lets the later rename replace it in one step.
  static std::atomic<unsigned> counter{0};
  return std::string(target) + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// A file written beside its target: removed unless it was renamed over the target.
struct TempFile {
  explicit TempFile(std::string p) : path(std::move(p)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  // Runs on every way out of writeSheetToCsv, so its early error returns need no cleanup of their
  // own.
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!kept) ::unlink(path.c_str());
  }
  // Closes the file and renames it over the target; nil or the error.
  Value keepAs(std::string_view target) {
    // The descriptor is cleared before the close, whatever the close returns. Otherwise the
    // destructor would close the same number again, which another thread may have been given
    // meanwhile.
    int f = fd;
    fd = -1;
    // A close can report a write that failed late, so it is checked before the rename and the old
    // target survives such a failure.
    if (::close(f) != 0) return pathError("close", target, errno);
    if (::rename(path.c_str(), std::string(target).c_str()) != 0) return pathError("rename", target, errno);
    // Set only after the rename has worked; until then the destructor still removes the temporary
    // file.
    kept = true;
    return Value();
  }
  std::string path;
  int fd = -1;
  bool kept = false;
};

}  // namespace

// Trailing slashes go first, so "/a/b/" gives "b". The root "/" is kept whole by the length test,
// and an empty path stays empty.
std::string baseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1));
}

// The comparison respects case: "data" becomes "data.csv", and "A.CSV" becomes "A.CSV.csv".
std::string csvPathOf(std::string_view path) {
  std::string p(path);
  if (!p.ends_with(".csv")) p += ".csv";
  return p;
}

std::string sheetNameFor(size_t i, std::string_view csvPath, std::span<const std::string> sheetNames) {
  if (i < sheetNames.size() && !sheetNames[i].empty()) return sheetNames[i];
  // Cuts at the last dot only, so sales.2024.csv names the sheet "sales.2024".
  std::string base = baseName(csvPath);
  size_t dot = base.rfind('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

// Parses the whole file before touching the sheet, so a decoding or parsing error leaves its cells
// alone. A cell that cannot be set ends the call with the earlier cells already in place.
Value fillSheetFromCsv(platform::xlsx::Workbook& book, std::string_view sheet, std::string_view csvPath,
                       std::string_view encoding) {
  auto [file, openErr] = internal::csv::openFile(csvPath);
  if (!file.valid()) return Errorf("failed to open CSV file %s: %v", csvPath, openErr);
  std::string name(encoding);
  if (name == "auto") {
    auto [detected, err] = DetectEncoding(csvPath);
    if (!err.isNil()) return Errorf("failed to auto-detect encoding for %s: %v", csvPath, err);
    name = detected;
    // sheetDecodingFor looks for lower-case pieces, so a detected "Big5" must become "big5" to be
    // recognised. Names given by the caller do not pass through here.
    for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    LogInfo("csvxl", "addCsvSheet", "Auto-detected encoding %s for file %s", name, csvPath);
  }
  // Records must be read from the first byte, wherever the descriptor stands. Input that cannot
  // seek, such as a pipe, fails here.
  if (::lseek(file.get(), 0, SEEK_SET) < 0)
    return Errorf("failed to seek file %s: %v", csvPath, pathError("seek", csvPath, errno));
  govalue::csv::Reader reader(internal::csv::decodingSource(file.get(), std::string(csvPath), sheetDecodingFor(name)));
  std::vector<std::vector<std::string>> records;
  if (reader.ReadAll(records) != govalue::csv::Reader::Status::Ok)
    return Errorf("failed to read CSV file %s: %v", csvPath, govalue::errors::New(reader.error().Error()));
  // A mark at the start of the file ends up in the first field of the first record, so only that
  // field is treated. The two empty tests keep the indexing valid for a file without records.
  if (!records.empty() && !records[0].empty()) internal::csv::stripLeadingMark(records[0][0]);
  for (size_t r = 0; r < records.size(); ++r) {
    for (size_t c = 0; c < records[r].size(); ++c) {
      // Sheets count from 1 and take the column first: r = 0, c = 2 is column 3, row 1.
      std::string err = book.setCellText(sheet, int(c + 1), int(r + 1), records[r][c]);
      if (!err.empty())
        return Errorf("failed to set cell value %s: %v", platform::xlsx::cellName(int(c + 1), int(r + 1)), err);
    }
    // Each record is released once copied, so the parsed text shrinks while the workbook grows;
    // clear alone would keep the record's capacity.
    records[r].clear();
    records[r].shrink_to_fit();
  }
  return Value();
}

// Judges the complete file name, extension included. A slash would name another folder and a NUL
// would cut the path short in the system call, so "a/b.csv" is refused while "..b.csv" passes.
// `why` is left untouched on success.
bool staysInFolder(std::string_view fileName, std::string& why) {
  if (fileName.find('/') != std::string_view::npos || fileName.find('\0') != std::string_view::npos ||
      fileName == "." || fileName == "..") {
    why = "the name " + std::string(fileName) + " would leave the output folder";
    return false;
  }
  return true;
}

// Order matters here: create the temporary file, write every row, flush, then rename. Any return
// before the rename leaves an existing target as it was. Error messages name the target, not the
// temporary file.
Value writeSheetToCsv(platform::xlsx::Workbook& book, std::string_view sheet, std::string_view csvPath) {
  TempFile temp(tempSibling(csvPath));
  // Created like os.Create: 0666 before the process's mask.
  temp.fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (temp.fd < 0) return Errorf("failed to create CSV file %s: %v", csvPath, pathError("open", csvPath, errno));

  std::vector<platform::xlsx::Row> rows;
  std::string error;
  if (!book.readRows(sheet, rows, error)) return Errorf("failed to read rows from sheet %s: %v", sheet, error);
  govalue::csv::Writer writer(
      [&](std::string_view bytes) {
        // Turns the error value into the writer's convention, where an empty string means success.
        Value err = internal::csv::writeAll(temp.fd, csvPath, bytes);
        return err.isNil() ? std::string() : govalue::fmt::toString(err);
      },
      1 << 16);
  for (const platform::xlsx::Row& row : rows) {
    // Hidden rows leave no blank record, so later rows move up: with row 2 of 3 hidden, row 3
    // becomes the second record.
    if (row.hidden) continue;
    if (std::string err = writer.Write(std::span<const std::string>(row.cells)); !err.empty())
      return Errorf("failed to write row to CSV file %s: %v", csvPath, err);
  }
  // Pushes out what the writer still buffers. Its result shows only through Error(), which must be
  // checked before the file replaces the target.
  writer.Flush();
  if (!writer.Error().empty()) return Errorf("failed to write row to CSV file %s: %v", csvPath, writer.Error());
  if (Value err = temp.keepAs(csvPath); !err.isNil())
    return Errorf("failed to write row to CSV file %s: %v", csvPath, err);
  return Value();
}

Value ensureFolder(std::string_view dir) {
  std::string d(dir);
  struct stat st {};
  // Only a missing path leads to creation. Any other stat failure, or a path that is not a folder,
  // passes here and shows up when a file is opened in it.
  if (::stat(d.c_str(), &st) == 0 || errno != ENOENT) return Value();
  std::error_code ec;
  // The error_code form reports failure through `ec` instead of throwing.
  std::filesystem::create_directories(d, ec);
  if (ec) return Errorf("failed to create directory %s: %v", dir, pathError("mkdir", dir, ec.value()));
  return Value();
}

Value listBySuffix(std::string_view dir, std::string_view suffix, std::vector<std::string>& paths) {
  paths.clear();
  // An empty folder name reads the current directory, but the paths below are joined with the
  // original `dir`, so they come out as "a.csv" without a prefix.
  std::string d = dir.empty() ? std::string(".") : std::string(dir);
  DIR* handle = ::opendir(d.c_str());
  if (!handle) return pathError("open", d, errno);
  std::vector<std::string> names;
  while (dirent* e = ::readdir(handle)) {
    std::string_view n = e->d_name;
    if (n == "." || n == ".." || !n.ends_with(suffix)) continue;
    // Copied because the entry's name lives in storage that the next readdir may overwrite.
    names.emplace_back(n);
  }
  ::closedir(handle);
  // readdir promises no order. The sort compares bytes, so "10.csv" comes before "2.csv", and the
  // sheet order of EachCsvToOneExcel follows from it.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) paths.push_back(joinPath(dir, n));
  return Value();
}

std::string joinPath(std::string_view dir, std::string_view name) {
  std::string joined = dir.empty() ? std::string(name) : std::string(dir) + "/" + std::string(name);
  // Works on the text alone, without looking at the disk or following links: "out/" and "a.csv"
  // give "out/a.csv", and "x/../out" with "a.csv" gives the same.
  std::string clean = std::filesystem::path(joined).lexically_normal().string();
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean.empty() ? "." : clean;
}

}  // namespace moxela::csvxl::detail
