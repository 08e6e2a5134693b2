// Descriptors that a program opened through package os, kept per program so that the ones a script
// forgets to close are closed when its interpreter goes away, as they are when a Go program exits.
#pragma once

namespace gointerp::stdlib {

// The program (interpreter) of the calling goroutine; null outside goroutines.
const void* currentProgram();

// Remembers fd as open by `program` (null: not tracked).
void trackProgramFd(const void* program, int fd);

// Closes fd and forgets it; 0 or the errno of close. Closing and forgetting happen under one lock,
// so the number cannot be reused by another open and then closed by the clean-up.
int closeProgramFd(const void* program, int fd);

// Closes every descriptor that `program` still holds open; returns how many.
int closeProgramFds(const void* program);

}  // namespace gointerp::stdlib
