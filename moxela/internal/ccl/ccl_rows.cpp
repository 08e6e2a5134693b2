// This file implements the per-row evaluation of the table commands.
#include "moxela/internal/ccl/ccl_rows.h"

#include "moxela/internal/ccl/ccl_block.h"
#include "moxela/internal/huge_pages.h"

#include <algorithm>

#include <cstdint>
#include <exception>
#include <iterator>
#include <optional>
#include <thread>

namespace moxela::internal::ccl {

namespace {

bool isLiteral(const Node* n) {
  switch (n->kind) {
    case NodeKind::Nil:
    case NodeKind::Boolean:
    case NodeKind::Number:
    case NodeKind::String:
    case NodeKind::Constant: return true;
    default: return false;
  }
}

// `depth` is the level at which the evaluator counts this node.
NodePtr fold(const NodePtr& n, Evaluator& ev, int depth) {
  if (!n || isLiteral(n.get())) return n;
  if (!IsRowDependent(n.get(), ev.registries())) return Node::constantOf(ev.evaluateAtDepth(n, depth - 1));
  auto foldAll = [&](const std::vector<NodePtr>& in) {
    std::vector<NodePtr> out;
    out.reserve(in.size());
    for (const auto& c : in) out.push_back(fold(c, ev, depth + 1));
    return out;
  };
  switch (n->kind) {
    case NodeKind::BinaryOp:
      // Row access and ranges read their operands' form, not only their values.
      if (n->text == "." || n->text == ":") return n;
      return Node::binary(n->text, fold(n->left, ev, depth + 1), fold(n->right, ev, depth + 1));
    case NodeKind::ChainedComparison: return Node::chain(n->ops, foldAll(n->children));
    case NodeKind::FuncCall: return Node::call(n->text, foldAll(n->children));
    default: return n;
  }
}

}  // namespace

NodePtr foldRowIndependent(const NodePtr& root, Evaluator& ev) { return fold(root, ev, 1); }

bool isPure(const NodePtr& root, const Registries& reg) {
  if (!root) return true;
  if (root->kind == NodeKind::FuncCall) {
    std::string name = upperName(root->text);
    if (name != "IF" && name != "AND" && name != "OR") {
      if (const AggregateEntry* a = reg.findAggregate(name)) {
        if (!a->pure) return false;
      } else if (const ScalarEntry* f = reg.findFunction(name)) {
        if (!f->pure) return false;
      }
    }
  }
  if (!isPure(root->left, reg) || !isPure(root->right, reg)) return false;
  for (const auto& c : root->children)
    if (!isPure(c, reg)) return false;
  return true;
}

namespace {

struct ChunkOutcome {
  int64_t failedRow = -1;
  std::string error;
  std::exception_ptr fault;
};

using govalue::Word;
using Operand = BlockEvaluator::Operand;

constexpr int64_t kParallelThreshold = 1 << 16;

// Threads for `rows` rows: one below kParallelThreshold, else at least two,
// with enough rows each (2M, some milliseconds of work) that starting them and
// their share of the page faults stay small beside it.
int64_t threadsFor(int64_t rows) {
  if (rows < kParallelThreshold) return 1;
  int64_t hw = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
  return std::clamp<int64_t>(rows >> 21, std::min<int64_t>(2, hw), hw);
}

// `rows` payload words. A large block asks for huge pages first: faulting in
// fresh memory page by page costs more than the evaluation itself.
std::vector<Word> newWords(int64_t rows) {
  std::vector<Word> out;
  if (rows <= 0) return out;
  out.reserve(size_t(rows));
  adviseHugePages(out.data(), size_t(rows) * sizeof(Word));
  if (size_t workers = size_t(threadsFor(rows)); workers > 1) {
    // The kernel clears each fresh page when it is first touched: let several
    // threads take those faults, before the words are cleared in place.
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    size_t total = size_t(rows) * sizeof(Word);
    constexpr size_t kHuge = size_t(2) << 20;
    size_t per = ((total + workers - 1) / workers + kHuge - 1) & ~(kHuge - 1);
    std::vector<std::thread> threads;
    for (size_t b = 0; b < total; b += per) {
      size_t e = std::min(total, b + per);
      threads.emplace_back([bytes, b, e] {
        for (size_t p = b; p < e; p += 4096) bytes[p] = 0;
      });
    }
    for (auto& t : threads) t.join();
  }
  out.resize(size_t(rows));
  return out;
}

// The values of every block of rows, gathered into one store at the end:
// blocks of numbers or flags as payload words in their rows' places, the
// others as values of their own. Blocks are written by one thread each.
class BlockResults {
 public:
  explicit BlockResults(int64_t rows)
      : rows_(rows),
        types_(size_t((rows + BlockEvaluator::kBlock - 1) / BlockEvaluator::kBlock)),
        values_(types_.size()) {}

  // Made apart from the constructor, so that another thread may take the time.
  void allocate() { words_ = newWords(rows_); }

  static int64_t blockOf(int64_t row) { return row / BlockEvaluator::kBlock; }
  // Where the words of the block from row `begin` go.
  Word* room(int64_t begin) { return words_.data() + begin; }

  void put(int64_t begin, int64_t n, const Operand& o) {
    size_t b = size_t(blockOf(begin));
    if (o.typed()) {
      types_[b] = o.type;
      Word* dst = room(begin);
      if (o.broadcast) std::fill(dst, dst + n, o.words[0]);
      else if (o.words != dst) std::copy(o.words, o.words + n, dst);
      return;
    }
    types_[b] = nullptr;
    std::vector<Value>& dst = values_[b];
    dst.resize(size_t(n));
    for (int64_t i = 0; i < n; ++i) dst[size_t(i)] = o.values[o.index(i)];
  }

  // The values of a block to be written one row at a time.
  std::vector<Value>& rowsOf(int64_t begin, int64_t n) {
    size_t b = size_t(blockOf(begin));
    types_[b] = nullptr;
    values_[b].resize(size_t(n));
    return values_[b];
  }

  core::ValueStore finish() {
    if (rows_ <= 0) return {};
    if (const govalue::Type* t = commonWordType()) {
      for (size_t b = 0; b < values_.size(); ++b)
        if (!types_[b])
          for (size_t i = 0; i < values_[b].size(); ++i)
            words_[b * size_t(BlockEvaluator::kBlock) + i] = values_[b][i].word();
      return core::ValueStore::adoptWords(t, std::move(words_));
    }
    std::vector<Value> all;
    all.reserve(size_t(rows_));
    for (size_t b = 0; b < values_.size(); ++b) {
      if (types_[b]) {
        size_t from = b * size_t(BlockEvaluator::kBlock);
        size_t to = std::min(size_t(rows_), from + size_t(BlockEvaluator::kBlock));
        for (size_t r = from; r < to; ++r) all.push_back(Value::adopt(types_[b], words_[r]));
      } else {
        std::move(values_[b].begin(), values_[b].end(), std::back_inserter(all));
      }
    }
    return core::ValueStore(std::move(all));
  }

 private:
  // The one type of every value when it is a number or flag type that holds
  // no reference (every value is then its word); null otherwise.
  const govalue::Type* commonWordType() const {
    const govalue::Type* common = nullptr;
    auto agrees = [&](const govalue::Type* t) {
      if (!t || (common && t != common)) return false;
      common = t;
      return true;
    };
    for (size_t b = 0; b < types_.size(); ++b) {
      if (types_[b]) {
        if (!agrees(types_[b])) return nullptr;
        continue;
      }
      for (const Value& v : values_[b])
        if (!agrees(v.type())) return nullptr;
    }
    if (!core::ValueStore::compactable(common) || govalue::payloadIsRef(common)) return nullptr;
    return common;
  }

  int64_t rows_;
  std::vector<Word> words_;
  std::vector<const govalue::Type*> types_;  // by block: the words' type; null for values
  std::vector<std::vector<Value>> values_;   // by block, for blocks of values
};

void runChunk(const NodePtr& expr, bool blocks, const dataTableContext& proto,
              const std::shared_ptr<const Registries>& reg, int64_t begin, int64_t end, BlockResults& out,
              ChunkOutcome& outcome) {
  try {
    dataTableContext ctx = proto;
    Evaluator ev(ctx, reg);
    auto byRows = [&](int64_t from, int64_t to) {
      std::vector<Value>& values = out.rowsOf(from, to - from);
      for (int64_t k = from; k < to; ++k) {
        ctx.placeOnRow(k);
        Result<Value> v = ev.evaluate(expr);
        if (!v.ok()) {
          outcome.failedRow = k;
          outcome.error = std::move(*v.error);
          return false;
        }
        values[size_t(k - from)] = std::move(v.value);
      }
      return true;
    };
    std::optional<BlockEvaluator> block;
    if (blocks) block.emplace(ctx.columns(), *reg);
    for (int64_t b = begin; b < end; b += BlockEvaluator::kBlock) {
      int64_t n = std::min(BlockEvaluator::kBlock, end - b);
      // A block that met a failure is evaluated again row by row.
      Operand result;
      if (block && block->evaluate(expr.get(), b, n, result, out.room(b))) out.put(b, n, result);
      else if (!byRows(b, b + n)) return;
    }
  } catch (...) {
    outcome.fault = std::current_exception();
  }
}

}  // namespace

Result<core::ValueStore> evaluateRows(const NodePtr& expr, const dataTableContext& ctx, int64_t rows) {
  auto reg = currentRegistries();
  // The result column is made while the row-independent parts are computed.
  BlockResults out(rows);
  std::thread allocation;
  if (rows >= kParallelThreshold) allocation = std::thread([&out] { out.allocate(); });
  else out.allocate();
  dataTableContext foldCtx = ctx;
  Evaluator folder(foldCtx, reg);
  NodePtr folded;
  try {
    folded = foldRowIndependent(expr, folder);
  } catch (...) {
    if (allocation.joinable()) allocation.join();
    throw;
  }
  if (allocation.joinable()) allocation.join();

  int64_t chunks = isPure(folded, *reg) ? threadsFor(rows) : 1;
  bool blocks = isBlockEvaluable(folded, *reg);
  std::vector<ChunkOutcome> outcomes(static_cast<size_t>(chunks));
  if (chunks == 1) {
    runChunk(folded, blocks, ctx, reg, 0, rows, out, outcomes[0]);
  } else {
    std::vector<std::thread> threads;
    // Chunks start on block boundaries, so that each block has one writer.
    int64_t per = (rows + chunks - 1) / chunks;
    per = (per + BlockEvaluator::kBlock - 1) / BlockEvaluator::kBlock * BlockEvaluator::kBlock;
    for (int64_t c = 0; c < chunks; ++c) {
      int64_t b = std::min(rows, c * per), e = std::min(rows, b + per);
      threads.emplace_back([&, c, b, e] { runChunk(folded, blocks, ctx, reg, b, e, out, outcomes[size_t(c)]); });
    }
    for (auto& t : threads) t.join();
  }
  // Chunks cover rows in order, so the first chunk that stopped holds the first failure.
  for (auto& o : outcomes) {
    if (o.fault) std::rethrow_exception(o.fault);
    if (o.failedRow >= 0) return Failure{std::move(o.error)};
  }
  return out.finish();
}

}  // namespace moxela::internal::ccl
