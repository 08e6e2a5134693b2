// This file implements packages path and path/filepath (slash-separated, as on Linux) in Go.
#include <fnmatch.h>

#include <string>
#include <vector>

#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

// Go's Match: '*' and '?' never cross '/', classes as [a-z] and [^x]; bad patterns are errors.
std::tuple<bool, bool> match(std::string_view pattern, std::string_view name) {
  // Validate brackets and escapes the way Go reports ErrBadPattern.
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      if (++i >= pattern.size()) return {false, true};
    } else if (pattern[i] == '[') {
      size_t j = i + 1;
      if (j < pattern.size() && pattern[j] == '^') ++j;
      if (j < pattern.size() && pattern[j] == ']') return {false, true};
      while (j < pattern.size() && pattern[j] != ']') {
        if (pattern[j] == '\\') ++j;
        ++j;
      }
      if (j >= pattern.size()) return {false, true};
      i = j;
    }
  }
  std::string p(pattern), n(name);
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    if (p[i] == '[' && p[i + 1] == '^') p[i + 1] = '!';
  }
  return {fnmatch(p.c_str(), n.c_str(), FNM_PATHNAME) == 0, false};
}

void natives(bind::Registry& r) { r.fn("match", match); }

}  // namespace

PackageSource pathPackage() { return embeddedPackage("path", natives); }
PackageSource filepathPackage() {
  // path/filepath compiles path's lexical functions as its own: Linux paths are slash-separated.
  static const std::string lexical = [] {
    for (const GoFile& f : embeddedGoFiles("path")) {
      if (f.name != "path/lexical.go") continue;
      std::string text(f.text);
      return text.replace(text.find("package path\n"), 12, "package filepath");
    }
    return std::string();
  }();
  static const std::vector<GoFile> files = [] {
    std::span<const GoFile> own = embeddedGoFiles("path/filepath");
    std::vector<GoFile> v(own.begin(), own.end());
    v.push_back({"path/filepath/lexical.go", lexical});
    return v;
  }();
  PackageSource p = embeddedPackage("path/filepath", natives);
  p.files = files;
  return p;
}

}  // namespace gointerp::stdlib
