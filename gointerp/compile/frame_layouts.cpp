// This file implements the process-wide record of frame layouts of bodies compiled before.
#include "gointerp/compile/frame_layouts.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace gointerp::compile {

namespace {

struct Layouts {
  std::mutex mu;
  std::unordered_map<const void*, std::unordered_map<std::string, FrameLayout>> byFiles;
};

Layouts& layouts() {
  static auto* l = new Layouts();  // never freed: programs compile until the process ends
  return *l;
}

}  // namespace

std::optional<FrameLayout> knownFrameLayout(const void* files, std::string_view name) {
  Layouts& l = layouts();
  std::lock_guard<std::mutex> lock(l.mu);
  auto f = l.byFiles.find(files);
  if (f == l.byFiles.end()) return std::nullopt;
  auto it = f->second.find(std::string(name));
  if (it == f->second.end()) return std::nullopt;
  return it->second;
}

void recordFrameLayout(const void* files, std::string_view name, FrameLayout layout) {
  Layouts& l = layouts();
  std::lock_guard<std::mutex> lock(l.mu);
  l.byFiles[files][std::string(name)] = layout;
}

}  // namespace gointerp::compile
