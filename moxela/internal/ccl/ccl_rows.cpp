// This file implements the per-row evaluation of the table commands.
#include "moxela/internal/ccl/ccl_rows.h"

#include "moxela/internal/ccl/ccl_block.h"
#include "moxela/internal/huge_pages.h"

#include <algorithm>

#include <cstdint>
#include <exception>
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

void runChunk(const NodePtr& expr, bool blocks, const dataTableContext& proto,
              const std::shared_ptr<const Registries>& reg, int64_t begin, int64_t end, std::vector<Value>& out,
              ChunkOutcome& outcome) {
  try {
    dataTableContext ctx = proto;
    Evaluator ev(ctx, reg);
    auto byRows = [&](int64_t from, int64_t to) {
      for (int64_t k = from; k < to; ++k) {
        ctx.placeOnRow(k);
        Result<Value> v = ev.evaluate(expr);
        if (!v.ok()) {
          outcome.failedRow = k;
          outcome.error = std::move(*v.error);
          return false;
        }
        out[size_t(k)] = std::move(v.value);
      }
      return true;
    };
    if (!blocks) {
      byRows(begin, end);
      return;
    }
    BlockEvaluator block(ctx.columns(), *reg);
    for (int64_t b = begin; b < end; b += BlockEvaluator::kBlock) {
      int64_t n = std::min(BlockEvaluator::kBlock, end - b);
      // A block that met a failure is evaluated again row by row.
      if (!block.evaluate(expr.get(), b, n, out.data() + b) && !byRows(b, b + n)) return;
    }
  } catch (...) {
    outcome.fault = std::current_exception();
  }
}

constexpr int64_t kParallelThreshold = 1 << 16;

unsigned workerCount() { return std::max(1u, std::min(16u, std::thread::hardware_concurrency())); }

// A vector of `rows` nils. A large one asks for huge pages first: faulting
// in fresh memory page by page costs more than the evaluation itself.
std::vector<Value> newResultVector(int64_t rows) {
  std::vector<Value> out;
  if (rows <= 0) return out;
  out.reserve(size_t(rows));
  adviseHugePages(out.data(), size_t(rows) * sizeof(Value));
  if (rows >= kParallelThreshold) {
    // The kernel clears each fresh page when it is first touched: let several
    // threads take those faults, before the elements are made in place.
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    size_t total = size_t(rows) * sizeof(Value);
    unsigned workers = workerCount();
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

}  // namespace

Result<std::vector<Value>> evaluateRows(const NodePtr& expr, const dataTableContext& ctx, int64_t rows) {
  auto reg = currentRegistries();
  // The result column is made while the row-independent parts are computed.
  std::vector<Value> out;
  std::thread allocation;
  if (rows >= kParallelThreshold) allocation = std::thread([&out, rows] { out = newResultVector(rows); });
  else out = newResultVector(rows);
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

  unsigned hw = workerCount();
  int64_t chunks = (rows >= kParallelThreshold && isPure(folded, *reg)) ? int64_t(hw) : 1;
  bool blocks = isBlockEvaluable(folded, *reg);
  std::vector<ChunkOutcome> outcomes(static_cast<size_t>(chunks));
  if (chunks == 1) {
    runChunk(folded, blocks, ctx, reg, 0, rows, out, outcomes[0]);
  } else {
    std::vector<std::thread> threads;
    int64_t per = (rows + chunks - 1) / chunks;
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
  return out;
}

}  // namespace moxela::internal::ccl
