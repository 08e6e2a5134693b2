// Workspace path rules: cleaning untrusted relative paths, hidden folders, and the binary-file test.
#include "brimvale/workspace/paths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>
#include <vector>

namespace brimvale::workspace {
namespace {

// Turns path text from callers into workspace keys and disk paths, and decides whether a file
// counts as hidden or binary. Cleaning trims the text, refuses control characters, splits it into
// segments, folds "." and "..", and joins what is left with "/". disk_path_for_key then places a
// key under the root and checks, with links resolved, that it stays there. The binary test looks
// at the extension first and at the bytes only when the name does not settle it. Segments are
// views into the caller's text, which must outlive them.
bool is_separator(char c) { return c == '/' || c == '\\'; }

std::string_view trim_space(std::string_view s) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> split_segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // The loop runs one step past the end so that the last segment is closed as if a separator
  // followed it. Empty segments are dropped: "a//b" gives "a" and "b".
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || is_separator(path[i])) {
      if (i > start) out.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// "." dropped, ".." removes the segment before it; leading ".." segments are kept.
std::vector<std::string_view> fold_segments(std::string_view path) {
  std::vector<std::string_view> stack;
  for (auto seg : split_segments(path)) {
    if (seg == ".") continue;
    // "a/../../b" pushes "a", pops it, then keeps the second ".." because nothing is left to
    // remove, giving "../b". A ".." that survives tells clean_relative_path that the path climbs
    // out.
    if (seg == ".." && !stack.empty() && stack.back() != "..") {
      stack.pop_back();
      continue;
    }
    stack.push_back(seg);
  }
  return stack;
}

bool has_drive_root(std::string_view p) {
  // Matches "C:/x" and "C:\x", where a separator follows the colon.
  return p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && is_separator(p[2]);
}

std::string join(const std::vector<std::string_view>& segs) {
  std::string out;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    if (i) out += '/';
    out += segs[i];
  }
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF, which a plain char above 0x7f may be.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Compares path elements, not characters, so "/ws2" is not taken to be inside "/ws". A root
// written with a trailing slash ends in an empty element after normalizing; the second condition
// lets that one go unmatched.
bool within(const std::filesystem::path& inner, const std::filesystem::path& root) {
  auto r = root.lexically_normal();
  auto i = inner.lexically_normal();
  auto [root_end, _] = std::mismatch(r.begin(), r.end(), i.begin(), i.end());
  (void)_;
  return root_end == r.end() || (std::next(root_end) == r.end() && root_end->empty());
}

// The path with its control characters as escapes, so an error text never carries them.
std::string shown_path(std::string_view path) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      // The high half of the byte comes first: a line feed, 0x0a, gives digits 0 and a.
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20, so every
    // non-ASCII name would be refused without the cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

Status refuse_control_characters(std::string_view path) {
  if (has_control_character(path)) return Error{"invalid path: " + shown_path(path)};
  return {};
}

Result<std::string> clean_relative_path(std::string_view path) {
  std::string_view trimmed = trim_space(path);
  // Trimming came first, so a line break at the end of a path is dropped while one inside it is
  // refused. The error shows the path as it was given.
  if (Status s = refuse_control_characters(trimmed); !s) return Error{"invalid path: " + shown_path(path)};
  // Noted before folding, because splitting drops the empty segment in front of a leading
  // separator and "/a" would look like "a".
  bool rooted = !trimmed.empty() && is_separator(trimmed.front());
  auto segs = fold_segments(trimmed);
  // Paths that fold away, such as "." or "a/..", end here too, while a lone "/" goes on to the
  // absolute-path error.
  if (segs.empty() && !rooted) return Error{"path cannot be empty"};
  if (rooted || has_drive_root(trimmed)) {
    return Error{"absolute paths are not allowed: " + std::string(path)};
  }
  if (std::find(segs.begin(), segs.end(), "..") != segs.end()) {
    return Error{"invalid path: " + std::string(path)};
  }
  return join(segs);
}

Result<std::string> clean_optional_relative_path(std::string_view path) {
  // Only blank text means the top; "." is not blank and fails in clean_relative_path as empty.
  if (trim_space(path).empty()) return std::string();
  return clean_relative_path(path);
}

bool is_hidden_path(std::string_view relative_path, bool is_dir) {
  auto segs = fold_segments(relative_path);
  // A file's own name is left out: ".env" is not hidden, ".git/config" is, and so is the folder
  // ".git". The test for no segments keeps the unsigned size from wrapping below zero.
  std::size_t checked = is_dir ? segs.size() : (segs.empty() ? 0 : segs.size() - 1);
  for (std::size_t i = 0; i < checked; ++i) {
    if (!segs[i].empty() && segs[i].front() == '.') return true;
  }
  return false;
}

// Scans from the end and stops at the first separator or dot, so "a.b/c" has no extension and
// ".gitignore" is one as a whole.
std::string_view path_extension(std::string_view path) {
  for (std::size_t i = path.size(); i-- > 0;) {
    if (is_separator(path[i])) return {};
    if (path[i] == '.') return path.substr(i);
  }
  return {};
}

bool is_binary_preview_file(std::string_view path) {
  // Entries must be lower case, since the extension is lowered before the search. The size must
  // equal their number: spare slots would be empty strings and match files without an extension.
  static constexpr std::array<std::string_view, 27> kPreviewed = {
      ".png", ".jpg", ".jpeg", ".gif", ".bmp", ".webp", ".svg", ".ico", ".pdf",
      ".mp3", ".mp4", ".wav", ".ogg", ".aac", ".m4a", ".m4v", ".flac", ".avi",
      ".mov", ".mpg", ".mpeg", ".mkv", ".webm", ".xlsx", ".xlsm", ".xltx", ".xltm"};
  std::string ext = lower(path_extension(path));
  return std::find(kPreviewed.begin(), kPreviewed.end(), ext) != kPreviewed.end();
}

bool is_valid_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    // lo and hi bound the second byte only. They are narrowed after E0 and F0 to refuse overlong
    // forms, and after F4 to stop at U+10FFFF; later bytes take the full 0x80 to 0xBF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // A sequence cut off by the end of the input is invalid, and this test keeps the reads below
    // inside the buffer.
    if (i + len > n) return false;
    if (s[i + 1] < lo || s[i + 1] > hi) return false;
    for (std::size_t k = 2; k < len; ++k) {
      if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
    }
    i += len;
  }
  return true;
}

bool is_binary_content(std::string_view bytes) {
  if (bytes.empty()) return false;
  if (bytes.find('\0') != std::string_view::npos || !is_valid_utf8(bytes)) return true;
  std::size_t control = 0;
  for (unsigned char c : bytes) {
    // Tab, line feed, vertical tab, form feed and carriage return (9 to 13) are not counted. In 10
    // bytes, 3 control bytes give 30 > 30 and stay text, while 4 give 40 > 30 and are binary.
    if (c <= 8 || (c >= 14 && c <= 31)) ++control;
  }
  // Exactly 30 % still counts as text: compare control * 10 > length * 3 without rounding.
  return control * 10 > bytes.size() * 3;
}

bool is_binary_content(std::span<const std::byte> bytes) {
  return is_binary_content(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool should_treat_as_binary(std::string_view path, std::string_view bytes) {
  if (is_binary_preview_file(path)) return true;
  // A notebook counts as text whatever its bytes are, so this has to precede the content test.
  if (lower(path_extension(path)) == ".ipynb") return false;
  return is_binary_content(bytes);
}

Result<std::filesystem::path> disk_path_for_key(const std::filesystem::path& root, std::string_view key) {
  namespace fs = std::filesystem;
  fs::path full = root / fs::path(std::string(key));
  std::error_code ec;
  // The root is resolved as well, since it may itself be reached through a link and would then
  // never match the resolved file. weakly_canonical accepts a missing tail, so files about to be
  // created can be checked.
  fs::path real_root = fs::weakly_canonical(root, ec);
  if (ec) return full;  // the root itself is unreachable; the disk step reports its own error
  fs::path real_full = fs::weakly_canonical(full, ec);
  if (ec) return full;
  if (!within(real_full, real_root)) return Error{"invalid path: " + std::string(key)};
  return full;
}

}  // namespace brimvale::workspace
