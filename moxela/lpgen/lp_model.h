// LPModel: a linear or mixed-integer programme held as LP-syntax texts, its chaining builders,
// the LP file writer and the LINGO-style model readers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxela::lpgen {

// Every part is LP text that is written out unchanged: the model never parses or checks it.
// A plain record without a lock; whoever shares one between threads guards it.
struct LPModel {
  std::string Objective;      // e.g. "3 x + 2 y"
  std::string ObjectiveType;  // "Minimize" or "Maximize" (any text is kept as given)
  std::vector<std::string> Constraints;  // one row each, e.g. "x + y <= 10", unlabelled
  std::vector<std::string> Bounds;       // e.g. "x <= 8"
  std::vector<std::string> BinaryVars;
  std::vector<std::string> IntegerVars;

  // The builders change the model in place and return it, so calls chain.
  LPModel& SetObjective(std::string_view objectiveType, std::string_view objective);
  LPModel& AddConstraint(std::string_view constraint);
  LPModel& AddBound(std::string_view bound);
  // Takes the first equal entry out of IntegerVars, then appends the name (duplicates kept).
  LPModel& AddBinaryVar(std::string_view name);
  // Takes the first equal entry out of BinaryVars, then appends the name (duplicates kept).
  LPModel& AddIntegerVar(std::string_view name);

  // Writes the model as a CPLEX LP file (created, or emptied when it exists). Failures are
  // logged as warnings under "lpgen"; what was written before a failure stays in the file.
  void GenerateLPFile(std::string_view path) const;
};

// A model with empty texts and lists.
LPModel NewLPModel();

// The LINGO-style listing in a file / in a text, read into a new model; none when the input
// cannot be read (a warning is logged).
std::optional<LPModel> ParseLingoModel_txt(std::string_view path);
std::optional<LPModel> ParseLingoModel_str(std::string_view text);

}  // namespace moxela::lpgen
