// This file implements the program counters of script frames: one range per function body,
// numbered the first time a body is reported.
#include "gointerp/vm/callers.h"

#include <deque>
#include <mutex>

#include "gointerp/vm/proto.h"
#include "gointerp/vm/runtime.h"

namespace gointerp::vm {

namespace {

// Counters of function n are n << kRangeBits plus 4 per instruction: instruction i holds
// [4i, 4i + 3], and a frame returning to instruction i reports 4i (Frames step back one).
constexpr int kRangeBits = 24;
constexpr uint64_t kMaxInstr = (uint64_t(1) << (kRangeBits - 2)) - 1;

struct FuncEntry {
  std::string function;
  std::string file;
  std::vector<uint32_t> lines;
  bool hasParams = false;
};

// Functions reported so far. Entries copy what they need from the body, which may be
// gone by the time a counter is looked up; they stay for the life of the process.
struct PCTable {
  std::mutex mu;
  std::deque<FuncEntry> funcs;  // function n is funcs[n - 1]
  uint32_t runtimeMain = 0, goexit = 0;

  uint32_t add(FuncEntry e) {
    funcs.push_back(std::move(e));
    return uint32_t(funcs.size());
  }
};

PCTable& table() {
  static PCTable* t = [] {
    auto* t = new PCTable();
    t->runtimeMain = t->add(FuncEntry{"runtime.main", "runtime/proc.go", {}, false});
    t->goexit = t->add(FuncEntry{"runtime.goexit", "runtime/asm_amd64.s", {}, false});
    return t;
  }();
  return *t;
}

// Go's name of a body: package inits are "pkg.init.N", generic instances "pkg.F[...]".
std::string goName(const std::string& key) {
  std::string name = key;
  if (size_t hash = name.rfind("init#"); hash != std::string::npos && hash + 5 < name.size()) {
    name = name.substr(0, hash) + "init." + std::to_string(std::stoi(name.substr(hash + 5)) - 1);
  }
  if (size_t open = name.find('['); open != std::string::npos) {
    size_t depth = 0, close = open;
    for (; close < name.size(); ++close) {
      if (name[close] == '[') ++depth;
      if (name[close] == ']' && --depth == 0) break;
    }
    if (close < name.size()) name = name.substr(0, open) + "[...]" + name.substr(close + 1);
  }
  return name;
}

uint32_t idOf(const Proto* p) {
  uint32_t id = p->pcTableId.load(std::memory_order_acquire);
  if (id) return id;
  PCTable& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  id = p->pcTableId.load(std::memory_order_relaxed);
  if (!id) {
    id = t.add(FuncEntry{goName(p->name), p->file, p->lines, p->numParams > 0});
    p->pcTableId.store(id, std::memory_order_release);
  }
  return id;
}

uint64_t counter(uint32_t id, uint64_t instr) {
  return (uint64_t(id) << kRangeBits) + 4 * std::min(instr, kMaxInstr);
}

}  // namespace

std::vector<uint64_t> callerPCs(const Goroutine& g, size_t skip, size_t max) {
  std::vector<uint64_t> out;
  const FrameStack& frames = g.frames;
  auto push = [&](uint64_t pc) {
    if (skip > 0) {
      --skip;
    } else if (out.size() < max) {
      out.push_back(pc);
    }
  };
  for (size_t i = frames.size(); i-- > 0 && out.size() < max;) {
    const Frame& f = frames[i];
    // Where this frame continues: the callee's return point. The innermost frame (in a
    // native call) and frames that called into native code that called back report
    // their first instruction.
    uint64_t instr = 1;
    if (i + 1 < frames.size() && frames[i + 1].resume) {
      instr = uint64_t(frames[i + 1].resume - f.proto->code.data());
    }
    push(counter(idOf(f.proto), instr));
  }
  PCTable& t = table();
  if (g.id() == 1) push(counter(t.runtimeMain, 1));
  push(counter(t.goexit, 1));
  return out;
}

std::optional<PCInfo> lookupPC(uint64_t pc) {
  uint64_t id = pc >> kRangeBits;
  PCTable& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  if (id == 0 || id > t.funcs.size()) return std::nullopt;
  const FuncEntry& e = t.funcs[id - 1];
  uint64_t instr = (pc & ((uint64_t(1) << kRangeBits) - 1)) / 4;
  PCInfo info;
  info.function = e.function;
  info.file = e.file;
  if (!e.lines.empty()) info.line = int(e.lines[std::min<uint64_t>(instr, e.lines.size() - 1)]);
  info.entry = id << kRangeBits;
  info.hasParams = e.hasParams;
  return info;
}

std::string traceback(const Goroutine& g, size_t skip) {
  std::string out = "goroutine " + std::to_string(g.id()) + " [running]:\n";
  char offset[32];
  for (uint64_t pc : callerPCs(g, skip, SIZE_MAX)) {
    std::optional<PCInfo> info = lookupPC(pc - 1);
    // Go leaves the runtime's own frames out of tracebacks.
    if (!info || info->function == "runtime.main" || info->function == "runtime.goexit") continue;
    std::snprintf(offset, sizeof offset, " +0x%llx", static_cast<unsigned long long>(pc - info->entry));
    out += info->function + (info->hasParams ? "(...)" : "()") + "\n\t" + info->file + ":" +
           std::to_string(info->line) + offset + "\n";
  }
  return out;
}

}  // namespace gointerp::vm
