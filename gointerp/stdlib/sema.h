// Semaphores held in a word of a Go value, parking goroutines the way channels do.
#pragma once

#include <cstdint>

#include "govalue/memory.h"
#include "govalue/type.h"

namespace gointerp::stdlib::sema {

// The type of the word that holds a semaphore's state (sync's `semaphore`).
const govalue::Type* semaphoreType();

// Semaphores live in a word of a Go value (a `semaphore`), null until first use.

// Waits until the semaphore in word has a unit, then takes it. Semaphores start
// with `initial` units. The wait counts for deadlock detection and ends with the
// goroutine's evaluation when that is stopped.
void acquire(govalue::Word* word, int64_t initial);
// Returns a unit, waking the longest waiter.
void release(govalue::Word* word, int64_t initial);
// Takes a unit if one is free, without waiting.
bool tryAcquire(govalue::Word* word, int64_t initial);

// Wait groups: add delta to the counter (panicking below zero) and wait for zero.
void groupAdd(govalue::Word* word, int64_t delta);
void groupWait(govalue::Word* word);

}  // namespace gointerp::stdlib::sema
