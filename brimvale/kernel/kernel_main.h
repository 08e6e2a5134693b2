// The kernel mode of the program: runs scripts for the IDE in a process of their own.
#pragma once

#include <string>
#include <string_view>

#include "brimvale/runner/script_evaluator.h"

namespace brimvale::kernel {

// The running program's own path, to start it again as a kernel.
std::string this_program();

// Whether the program was started as a kernel (its only argument is the kernel argument).
bool is_kernel_invocation(int argc, char** argv);

// Serves runs on the descriptors of protocol.h until the IDE goes away; returns the exit status.
// Each run gets a fresh evaluator from `make_evaluator`; the library's settings live on between
// runs in this process.
int serve(const runner::EvaluatorFactory& make_evaluator);

}  // namespace brimvale::kernel
