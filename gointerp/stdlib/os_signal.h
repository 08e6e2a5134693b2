// The process-wide side of package os/signal: what an interpreter's end gives back.
#pragma once

namespace gointerp::stdlib {

// The program (interpreter runtime) is going away: its signals are no longer relayed, and
// the process handles those it asked for as before it asked.
void releaseProgramSignals(const void* program);

}  // namespace gointerp::stdlib
