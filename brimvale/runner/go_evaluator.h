// The script runner's evaluator on the embedded Go interpreter.
#pragma once

#include <memory>

#include "brimvale/runner/script_evaluator.h"

namespace brimvale::runner {

// A fresh interpreter per run; its standard output and error go to the run's buffer.
std::unique_ptr<ScriptEvaluator> make_go_evaluator();

}  // namespace brimvale::runner
