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

// Reorders the slice's items so that item k becomes the old item perm[k].
void permute(govalue::SliceObj* s, const std::vector<int64_t>& perm) {
  size_t w = s->itemWords();
  if (govalue::slotsShared()) [[unlikely]] {
    // Goroutines may write the items meanwhile: counted copies, stored back one by one.
    const govalue::Type* elem = s->elem();
    std::vector<Value> old;
    old.reserve(perm.size());
    for (size_t k = 0; k < perm.size(); ++k) old.push_back(Value::fromWords(elem, s->at(int64_t(k))));
    for (size_t k = 0; k < perm.size(); ++k) {
      Word tmp[2];
      old[size_t(perm[k])].toWords(elem, tmp);
      govalue::assignWords(elem, s->at(int64_t(k)), tmp);
      govalue::destroyWords(elem, tmp);
    }
    return;
  }
  std::vector<Word> old(s->ptr(), s->ptr() + perm.size() * w);
  for (size_t k = 0; k < perm.size(); ++k) {
    std::copy_n(old.data() + size_t(perm[k]) * w, w, s->at(int64_t(k)));
  }
}

// sort.SliceStable: a stable order is unique, so any stable algorithm gives Go's result.
void sortBy(const Value& x, const Value& less) {
  if (x.kind() != govalue::Kind::Slice) bind::panicText("reflect: call of Swapper on " + std::string(govalue::kindName(x.kind())) + " Value");
  if (!x.object()) return;
  govalue::SliceObj* s = x.sliceObj();
  auto* fn = static_cast<govalue::FuncObj*>(less.object());
  std::vector<int64_t> perm(size_t(s->len()));
  std::iota(perm.begin(), perm.end(), 0);
  // Elements stay in place while less runs, so less(i, j) compares the originals.
  std::stable_sort(perm.begin(), perm.end(), [&](int64_t i, int64_t j) {
    Value args[2] = {Value::Int(i), Value::Int(j)};
    return fn->call(args)[0].toBool();
  });
  permute(s, perm);
}

void natives(bind::Registry& r) {
  r.fn("Ints", [](const Value& x) {
    if (!x.object()) return;
    govalue::SliceObj* s = x.sliceObj();
    std::sort(reinterpret_cast<int64_t*>(s->ptr()), reinterpret_cast<int64_t*>(s->ptr()) + s->len());
  });
  r.fn("Float64s", [](const Value& x) {
    if (!x.object()) return;
    govalue::SliceObj* s = x.sliceObj();
    double* p = reinterpret_cast<double*>(s->ptr());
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
      std::sort(perm.begin(), perm.end(), [&](int64_t a, int64_t b) { return items[size_t(a)].str() < items[size_t(b)].str(); });
      permute(s, perm);
      return;
    }
    std::sort(s->ptr(), s->ptr() + s->len(),
              [](const Word& a, const Word& b) { return govalue::strView(a) < govalue::strView(b); });
  });
  r.fn("Slice", sortSliceLess);
  r.fn("Sort", sortInterface);
  r.fn("SliceStable", sortBy);
  r.fn("sliceLen", [](const Value& x) {
    if (x.kind() != govalue::Kind::Slice) bind::panicText("reflect: call of Swapper on " + std::string(govalue::kindName(x.kind())) + " Value");
    return x.len();
  });
}

}  // namespace

PackageSource sortPackage() { return embeddedPackage("sort", natives); }

}  // namespace gointerp::stdlib
