// This file implements slot reads and writes for goroutines that may race on a slot:
// the old reference is released only after the swap, outside the slot's lock.
#include "govalue/slot_lock.h"
#include "gointerp/vm/runtime.h"
#include "gointerp/vm/slowpath.h"

namespace gointerp::vm {

void regLoadRefShared(Reg& r, const Word* src) {
  govalue::Object* o;
  {
    govalue::SlotLock lock(src);
    o = src->obj;
    govalue::retainObj(o);
  }
  govalue::Object* old = r.w0.obj;
  r.w0.obj = o;
  govalue::releaseObj(old);
}

Word loadLentShared(Goroutine& g, const Word* src) {
  Word w{};
  {
    govalue::SlotLock lock(src);
    w.obj = src->obj;
    govalue::retainObj(w.obj);
  }
  g.lentKeep.keep(w.obj);
  return w;
}

void regSetIfaceShared(Reg& r, const Word* src) {
  Reg old = r;
  {
    govalue::SlotLock lock(src);
    r.w0 = src[0];
    r.w1 = src[1];
    if (r.w0.type && govalue::payloadIsRef(r.w0.type)) govalue::retainObj(r.w1.obj);
  }
  ifaceRelease(old);
}

void storeRefShared(Word* w, govalue::Object* o) {
  govalue::retainObj(o);
  govalue::Object* old;
  {
    govalue::SlotLock lock(w);
    old = w->obj;
    w->obj = o;
  }
  govalue::releaseObj(old);
}

}  // namespace gointerp::vm
