// The program's notebook engine: a runner whose executors have the library's packages and the 16
// default imports; the one place that decides what a notebook executor starts with.
#pragma once

#include <memory>
#include <mutex>

#include "gonote/runner.h"

namespace brimvale::runner {

// `stdio_lock` is held around each segment's capture when notebooks share a process with other runs;
// `output_tee` also receives the interpreter's output as it is written.
std::unique_ptr<gonote::Runner> make_notebook_runner(std::mutex* stdio_lock = nullptr,
                                                     std::function<void(std::string_view)> output_tee = nullptr);

}  // namespace brimvale::runner
