// This file implements package sort: the sorts as natives, the stable Interface algorithm and searches in Go.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "govalue/memory.h"
#include "govalue/slot_lock.h"
#include "gointerp/stdlib/packages_list.h"
#include "gointerp/stdlib/native_sort.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;
using govalue::Word;

// Provides the sorts behind package sort. Ints, Float64s and Strings order the slice's own storage
// and return at once when there is no slice object, while the sorts driven by Go callbacks come
// from native_sort.h. Strings takes a slower path when slots are shared between goroutines.
void natives(bind::Registry& r) {
  r.fn("Ints", [](const Value& x) {
    if (!x.object()) return;
    govalue::SliceObj* s = x.sliceObj();
    // Treats the slots as plain int64_t, which depends on each element filling one 64-bit word.
    std::sort(reinterpret_cast<int64_t*>(s->ptr()), reinterpret_cast<int64_t*>(s->ptr()) + s->len());
  });
  r.fn("Float64s", [](const Value& x) {
    if (!x.object()) return;
    govalue::SliceObj* s = x.sliceObj();
    double* p = reinterpret_cast<double*>(s->ptr());
    // NaN goes first: 2, NaN, 1 becomes NaN, 1, 2. With a bare < it would be equivalent to every
    // number, and the ordering the sort requires would not hold.
    std::stable_sort(p, p + s->len(), [](double a, double b) { return a < b || (std::isnan(a) && !std::isnan(b)); });
  });
  r.fn("Strings", [](const Value& x) {
    if (!x.object()) return;
    govalue::SliceObj* s = x.sliceObj();
    if (govalue::slotsShared()) [[unlikely]] {
      // Goroutines may write the items meanwhile: sort an order, then move through the slot locks.
      std::vector<Value> items;
      for (int64_t i = 0; i < s->len(); ++i) items.push_back(x.index(i));
      std::vector<int64_t> perm(items.size());
      std::iota(perm.begin(), perm.end(), 0);
      // Compares the copies in items, so the keys can't change during the sort. perm ends up with
      // old indexes in their new order: "c", "a", "b" gives 1, 2, 0.
      std::sort(perm.begin(), perm.end(), [&](int64_t a, int64_t b) { return items[size_t(a)].str() < items[size_t(b)].str(); });
      permute(s, perm);
      return;
    }
    std::sort(s->ptr(), s->ptr() + s->len(),
              [](const Word& a, const Word& b) { return govalue::strView(a) < govalue::strView(b); });
  });
  r.fn("Slice", sortSliceLess);
  r.fn("Sort", sortInterface);
  r.fn("SliceStable", sortSliceStable);
  r.fn("sliceLen", [](const Value& x) {
    // The kind is checked before the length is read, and the panic uses the wording of Go's
    // reflect.Swapper.
    if (x.kind() != govalue::Kind::Slice) bind::panicText("reflect: call of Swapper on " + std::string(govalue::kindName(x.kind())) + " Value");
    return x.len();
  });
}

}  // namespace

PackageSource sortPackage() { return embeddedPackage("sort", natives); }

}  // namespace gointerp::stdlib
