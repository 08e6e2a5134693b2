// Semaphores held in a word of a Go value, parking goroutines the way channels do.
#pragma once

#include <cstdint>

#include "govalue/value.h"

namespace gointerp::stdlib::sema {

// The type of the word that holds a semaphore's state (sync's `semaphore`).
const govalue::Type* semaphoreType();

// Waits until the semaphore of the pointer's target has a unit, then takes it.
// Semaphores start with `initial` units. The wait counts for deadlock detection
// and ends with the goroutine's evaluation when that is stopped.
void acquire(const govalue::Value& ptr, int64_t initial);
// Returns a unit, waking the longest waiter.
void release(const govalue::Value& ptr, int64_t initial);
// Takes a unit if one is free, without waiting.
bool tryAcquire(const govalue::Value& ptr, int64_t initial);

// Wait groups: add delta to the counter (panicking below zero) and wait for zero.
void groupAdd(const govalue::Value& ptr, int64_t delta);
void groupWait(const govalue::Value& ptr);

}  // namespace gointerp::stdlib::sema
