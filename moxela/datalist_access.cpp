// This file implements DataList element access and editing.
#include <thread>

#include "govalue/errors.h"
#include "govalue/methods.h"
#include "loomkit/asyncutil/asyncutil.h"
#include "loomkit/conv/conv.h"
#include "loomkit/sliceutil/sliceutil.h"
#include "moxela/datalist.h"
#include "moxela/internal/match.h"
#include "moxela/internal/utils.h"
#include "moxela/utils.h"

namespace moxela {

using internal::isNaN64;
using internal::Matcher;

namespace {

// Reads, searches, edits and filters one list. Each operation hands its work to atomicDo as a
// single job; results travel out through locals captured by reference, because a return inside the
// job leaves only the lambda. Operations on a second list copy its contents before starting their
// own job. Editing operations stamp the modification time once the job is over, several of them
// only when a flag says the list was changed, and return self() so that calls can be chained.
bool isText(const Value& v) { return v.type() == govalue::types::String(); }

// An error payload gives its own error text; a payload of another kind is formatted like an
// ordinary value.
std::string panicText(const govalue::GoPanic& p) {
  const Value& v = p.value();
  if (govalue::errors::isError(v)) return govalue::errorText(v);
  return govalue::fmt::toString(v);
}

// hardware_concurrency may return 0 when the count is unknown. The floor of 1 keeps the chunk
// count, which later serves as a divisor, above zero for a non-empty list.
int processors() { return std::max(1, int(std::thread::hardware_concurrency())); }

// The values of another list, read under its own serialisation.
std::vector<Value> snapshotOf(IDataList* other) { return other ? other->Data() : std::vector<Value>{}; }

}  // namespace

DataListRef DataList::Append(std::span<const Value> values) {
  atomicDo([&](DataList& l) { l.store().append(values); });
  updateTimestamp();
  return self();
}

// Leaves both lists untouched, and a null other simply yields a copy of this one. The new list is
// filled without atomicDo because no caller has it yet.
DataListRef DataList::Concat(IDataList* other) {
  std::vector<Value> theirs = snapshotOf(other);
  DataListRef out = NewDataList();
  atomicDo([&](DataList& l) { out->store() = l.store(); });
  out->store().append(theirs);
  return out;
}

// Taking the snapshot before the job keeps the two lists' jobs from nesting and lets a list be
// appended to itself: [1, 2] becomes [1, 2, 1, 2].
DataListRef DataList::AppendDataList(IDataList* other) {
  std::vector<Value> theirs = snapshotOf(other);
  atomicDo([&](DataList& l) { l.store().append(theirs); });
  updateTimestamp();
  return self();
}

Value DataList::Get(int64_t index) {
  Value out;
  atomicDo([&](DataList& l) {
    // The index is used as a position only after ResolveIndex has accepted it; otherwise out keeps
    // its default value.
    if (!internal::ResolveIndex(index, int64_t(l.store().size()))) {
      l.warn("Get", "Index out of bounds, returning nil.");
      return;
    }
    out = l.store().at(size_t(index));
  });
  return out;
}

// Positions come back in ascending order. An empty list warns, while a search that merely finds
// nothing returns an empty vector silently.
std::vector<int64_t> DataList::FindAll(const Value& v) {
  std::vector<int64_t> out;
  atomicDo([&](DataList& l) {
    if (l.values().empty()) {
      l.warn("FindAll", "DataList is empty, returning an empty slice.");
      return;
    }
    Matcher match(v);
    for (size_t i = 0; i < l.values().size(); ++i)
      if (match(l.values()[i])) out.push_back(int64_t(i));
  });
  return out;
}

// Goes through FindAll, so an empty list gives 0 and a warning under that method's name.
int64_t DataList::Count(const Value& v) { return int64_t(FindAll(v).size()); }

std::vector<std::pair<Value, int64_t>> DataList::Counter() {
  std::vector<std::pair<Value, int64_t>> out;
  atomicDo([&](DataList& l) {
    internal::ValueCounter counter;
    for (const Value& v : l.values()) counter.add(v);
    out = std::move(counter).take();
  });
  return out;
}

DataListRef DataList::Update(int64_t index, const Value& v) {
  // Stays false when the index is rejected, so a refused update does not move the modification
  // time.
  bool changed = false;
  atomicDo([&](DataList& l) {
    if (!internal::ResolveIndex(index, int64_t(l.values().size()))) {
      l.warnf("ReplaceAtIndex", "Index %d out of bounds", index);
      return;
    }
    l.values()[size_t(index)] = v;
    changed = true;
  });
  if (changed) updateTimestamp();
  return self();
}

DataListRef DataList::InsertAt(int64_t index, const Value& v) {
  atomicDo([&](DataList& l) {
    int64_t n = int64_t(l.values().size());
    // A negative index counts back from the slot after the last element. With n = 3, -1 becomes 3
    // and appends, -4 becomes 0 and inserts at the front, and -5 becomes -1, which is out of
    // bounds.
    if (index < 0) index += n + 1;
    // An index equal to n is valid here, unlike for reading, since it names the end position.
    if (index < 0 || index > n) {
      l.warn("InsertAt", "Index out of bounds, appending value to the end.");
      l.values().push_back(v);
      return;
    }
    l.values().insert(l.values().begin() + index, v);
  });
  // Unconditional, because the out-of-bounds path adds the value as well.
  updateTimestamp();
  return self();
}

// The position is wrapped in an integer Value so that nil can mean not found. An empty list skips
// the loop and ends in the same warning.
Value DataList::FindFirst(const Value& v) {
  Value out;
  atomicDo([&](DataList& l) {
    Matcher match(v);
    for (size_t i = 0; i < l.values().size(); ++i)
      if (match(l.values()[i])) {
        out = Value::Int(int64_t(i));
        return;
      }
    l.warn("FindFirst", "Value not found, returning nil.");
  });
  return out;
}

Value DataList::FindLast(const Value& v) {
  Value out;
  atomicDo([&](DataList& l) {
    Matcher match(v);
    // The test compares before it decrements, so size 3 visits 2, 1, 0 and size 0 never enters the
    // body; the unsigned index is not used after wrapping.
    for (size_t i = l.values().size(); i-- > 0;)
      if (match(l.values()[i])) {
        out = Value::Int(int64_t(i));
        return;
      }
    l.warn("FindLast", "Value not found, returning nil.");
  });
  return out;
}

DataListRef DataList::Filter(const ValuePredicate& pred) {
  std::vector<Value> kept;
  atomicDo([&](DataList& l) {
    // Each value is read afresh and held while the predicate runs: the
    // predicate may change the list (its operations run directly here). The
    // values there were at the start are the ones tested.
    for (size_t i = 0, n = l.store().size(); i < n && i < l.store().size(); ++i) {
      Value v = l.store().at(i);
      // The value is moved only after the predicate has finished with it.
      if (pred(v)) kept.push_back(std::move(v));
    }
  });
  return NewDataList(kept);
}

Value DataList::Pop() {
  Value out;
  bool changed = false;
  atomicDo([&](DataList& l) {
    if (l.values().empty()) {
      l.warn("Pop", "DataList is empty, returning nil.");
      return;
    }
    // The value must be moved out first, since pop_back destroys the element.
    out = std::move(l.values().back());
    l.values().pop_back();
    changed = true;
  });
  if (changed) updateTimestamp();
  return out;
}

DataListRef DataList::Drop(int64_t index) {
  bool changed = false;
  atomicDo([&](DataList& l) {
    if (!internal::ResolveIndex(index, int64_t(l.values().size()))) {
      l.warn("Drop", "Index out of bounds, returning");
      return;
    }
    l.values().erase(l.values().begin() + index);
    changed = true;
  });
  if (changed) updateTimestamp();
  return self();
}

// Splits the list into contiguous chunks, filters them in parallel and joins the survivors in
// chunk order, so the remaining values keep their order.
DataListRef DataList::DropAll(std::span<const Value> values) {
  bool changed = false;
  atomicDo([&](DataList& l) {
    size_t n = l.values().size();
    if (n == 0) return;
    // NaN elements are decided by this flag alone and are not passed to valuesEqual: one NaN among
    // the targets drops every NaN in the list.
    bool dropNaN = false;
    for (const Value& v : values) dropNaN = dropNaN || isNaN64(v);
    size_t k = std::min<size_t>(n, size_t(processors()));
    // The first extra chunks take one element more. With n = 10 and k = 4, base is 2 and extra is
    // 2, giving lengths 3, 3, 2, 2 and starts 0, 3, 6, 8.
    size_t base = n / k, extra = n % k;
    std::vector<Value> targets(values.begin(), values.end());
    const std::vector<Value>& src = l.values();
    std::vector<loomkit::asyncutil::Awaitable> tasks;
    // Sized once up front. Each task writes only to its own entry, so the tasks need no lock
    // between them.
    std::vector<std::vector<Value>> kept(k);
    size_t start = 0;
    for (size_t c = 0; c < k; ++c) {
      size_t len = base + (c < extra ? 1 : 0);
      // The chunk bounds are captured by value because the loop moves on; everything else is
      // captured by reference and must outlive the tasks.
      tasks.push_back(loomkit::asyncutil::NewAwaitable([&, c, start, len](std::span<const Value>) {
        auto& out = kept[c];
        for (size_t i = start; i < start + len; ++i) {
          const Value& e = src[i];
          bool drop;
          if (isNaN64(e)) {
            drop = dropNaN;
          } else {
            drop = false;
            for (const Value& t : targets)
              if (internal::valuesEqual(e, t)) {
                drop = true;
                break;
              }
          }
          if (!drop) out.push_back(e);
        }
        // The task's formal result stays empty; its real output is in kept.
        return std::vector<Value>{};
      }));
      start += len;
    }
    // All tasks must be finished before kept is read and before the source vector is replaced.
    for (auto& t : tasks) t.Await();
    std::vector<Value> joined;
    for (auto& part : kept) joined.insert(joined.end(), part.begin(), part.end());
    l.values() = std::move(joined);
    // Set for every non-empty list, even when no element matched.
    changed = true;
  });
  if (changed) updateTimestamp();
  return self();
}

// Only text values are tested; other kinds are kept. An empty text is found in every string and so
// drops them all.
DataListRef DataList::DropIfContains(std::string_view text) {
  atomicDo([&](DataList& l) {
    std::vector<Value> kept;
    for (const Value& v : l.values())
      if (!(isText(v) && v.str().find(text) != std::string_view::npos)) kept.push_back(v);
    l.values() = std::move(kept);
  });
  updateTimestamp();
  return self();
}

DataListRef DataList::Clear() {
  atomicDo([&](DataList& l) { l.assign({}); });
  updateTimestamp();
  return self();
}

// Works in parallel like DropAll, but with chunks of one rounded-up size, the last of which may be
// shorter.
DataListRef DataList::ClearStrings() {
  bool changed = false;
  atomicDo([&](DataList& l) {
    size_t n = l.values().size();
    if (n == 0) return;
    size_t k = std::min<size_t>(n, size_t(processors()));
    // Rounds up so that k chunks cover everything. With n = 10 and k = 4 the chunk is 3, giving
    // ranges 0-3, 3-6, 6-9 and 9-10, upper ends excluded.
    size_t chunk = (n + k - 1) / k;
    const std::vector<Value>& src = l.values();
    std::vector<std::vector<Value>> kept(k);
    std::vector<loomkit::asyncutil::Task> tasks;
    for (size_t c = 0; c < k; ++c) {
      size_t lo = c * chunk;
      // Rounding up can use up the list early: n = 5 and k = 4 give chunks of 2, and the fourth
      // would start at 6. Its kept entry then stays empty.
      if (lo >= n) break;
      size_t hi = std::min(n, lo + chunk);
      tasks.push_back({govalue::fmt::sprintf("Task-%d", int64_t(c)),
                       [&, c, lo, hi](std::span<const Value>) {
                         for (size_t i = lo; i < hi; ++i)
                           if (!isText(src[i])) kept[c].push_back(src[i]);
                         return std::vector<Value>{};
                       },
                       {}});
    }
    // The join below relies on every task being done when this returns.
    loomkit::asyncutil::ParallelProcess(tasks);
    std::vector<Value> joined;
    for (auto& part : kept) joined.insert(joined.end(), part.begin(), part.end());
    l.values() = std::move(joined);
    changed = true;
  });
  if (changed) updateTimestamp();
  return self();
}

DataListRef DataList::ClearNumbers() {
  atomicDo([&](DataList& l) {
    std::vector<Value> kept;
    for (const Value& v : l.values())
      if (!internal::isBuiltinNumber(v)) kept.push_back(v);
    l.values() = std::move(kept);
  });
  updateTimestamp();
  return self();
}

DataListRef DataList::ClearNaNs() {
  atomicDo([&](DataList& l) { std::erase_if(l.values(), [](const Value& v) { return isNaN64(v); }); });
  updateTimestamp();
  return self();
}

DataListRef DataList::ClearNils() {
  atomicDo([&](DataList& l) { std::erase_if(l.values(), [](const Value& v) { return v.isNil(); }); });
  updateTimestamp();
  return self();
}

// Runs as two separate jobs, so work from another caller may come between them, and the timestamp
// is set twice.
DataListRef DataList::ClearNilsAndNaNs() {
  ClearNaNs();
  return ClearNils();
}

// Compares length and then values in order; names and timestamps play no part. A null other is
// unequal.
bool DataList::IsEqualTo(DataList* other) {
  if (!other) return false;
  std::vector<Value> theirs = snapshotOf(other);
  bool eq = false;
  atomicDo([&](DataList& l) {
    if (l.values().size() != theirs.size()) return;
    for (size_t i = 0; i < theirs.size(); ++i)
      if (!internal::valuesEqual(l.values()[i], theirs[i])) return;
    eq = true;
  });
  return eq;
}

// Stricter than IsEqualTo: name, creation time and modification time must agree as well as the
// values.
bool DataList::IsTheSameAs(DataList* other) {
  if (!other) {
    atomicDo([&](DataList& l) { l.warn("IsTheSameAs", "Another DataList is nil, returning false"); });
    return false;
  }
  if (other == this) return true;
  std::vector<Value> theirs;
  std::string theirName;
  int64_t theirCreated = 0;
  // The other list is read in a job of its own, finished before ours starts, so two lists compared
  // with each other in both directions do not hold one job while waiting for the other.
  other->atomicDo([&](DataList& o) {
    theirs = o.values();
    theirName = o.name_;
    theirCreated = o.creationTimestamp_;
  });
  int64_t theirModified = other->GetLastModifiedTimestamp();
  bool same = false;
  atomicDo([&](DataList& l) {
    if (l.values().size() != theirs.size() || l.name_ != theirName || l.creationTimestamp_ != theirCreated ||
        l.GetLastModifiedTimestamp() != theirModified)
      return;
    for (size_t i = 0; i < theirs.size(); ++i)
      if (!internal::valuesEqual(l.values()[i], theirs[i])) return;
    same = true;
  });
  return same;
}

DataListRef DataList::ParseNumbers() {
  atomicDo([&](DataList& l) {
    for (Value& v : l.values()) {
      try {
        // The assignment happens only after parsing has succeeded, so a panic leaves the old value
        // in place and the loop goes on.
        v = Value::Float64(loomkit::conv::ParseF64(v));
      } catch (const govalue::GoPanic& p) {
        l.warnf("ParseNumbers", "Failed to parse %v to float64: %v, the element left unchanged", v, panicText(p));
      }
    }
  });
  updateTimestamp();
  return self();
}

DataListRef DataList::ParseStrings() {
  atomicDo([&](DataList& l) {
    for (Value& v : l.values()) {
      // Text is already in its final form and is not formatted again.
      if (isText(v)) continue;
      try {
        v = Value::String(govalue::fmt::toString(v));
      } catch (const govalue::GoPanic& p) {
        l.warnf("ParseStrings", "Failed to convert %v to string: %v, the element left unchanged", v, panicText(p));
      }
    }
  });
  updateTimestamp();
  return self();
}

std::vector<double> DataList::ToF64Slice() {
  std::vector<double> out;
  atomicDo([&](DataList& l) {
    const internal::core::ValueStore& s = l.store();
    if (s.empty()) {
      l.warn("ToF64Slice", "DataList is empty, returning nil");
      return;
    }
    out.resize(s.size());
    auto& conv = moxela::ToFloat64();
    // Stored floats can be read directly only while the default converter is in force; a replaced
    // converter has to see each value, floats included.
    if (s.floats() && conv.isDefault()) {
      for (size_t i = 0; i < out.size(); ++i) out[i] = s.floatAt(i);
      return;
    }
    for (size_t i = 0; i < out.size(); ++i) out[i] = conv(s.at(i));
  });
  return out;
}

std::vector<std::string> DataList::ToStringSlice() {
  std::vector<std::string> out;
  atomicDo([&](DataList& l) {
    const internal::core::ValueStore& s = l.store();
    if (s.empty()) {
      l.warn("ToStringSlice", "DataList is empty, returning nil");
      return;
    }
    out.reserve(s.size());
    // Text is copied as it stands; other kinds go through the general formatter.
    internal::core::forEachValue(
        s, [&](const Value& v) { out.push_back(isText(v) ? std::string(v.str()) : govalue::fmt::toString(v)); });
  });
  return out;
}

}  // namespace moxela
