// This file implements the builders of LPModel.
#include "moxela/lpgen/lp_model.h"

#include <algorithm>

namespace moxela::lpgen {
namespace {

// Fills an LPModel piece by piece without checking the texts, using removeFirst when a variable
// changes between binary and integer.
void removeFirst(std::vector<std::string>& names, std::string_view name) {
  auto it = std::find(names.begin(), names.end(), name);
  // An absent name leaves the list untouched; erasing end() would be undefined.
  if (it != names.end()) names.erase(it);
}

}  // namespace

LPModel NewLPModel() { return LPModel{}; }

// The type comes first here, whereas brace-initialising an LPModel takes the objective text first.
LPModel& LPModel::SetObjective(std::string_view objectiveType, std::string_view objective) {
  ObjectiveType = objectiveType;
  Objective = objective;
  return *this;
}

LPModel& LPModel::AddConstraint(std::string_view constraint) {
  Constraints.emplace_back(constraint);
  return *this;
}

LPModel& LPModel::AddBound(std::string_view bound) {
  Bounds.emplace_back(bound);
  return *this;
}

LPModel& LPModel::AddBinaryVar(std::string_view name) {
  removeFirst(IntegerVars, name);
  BinaryVars.emplace_back(name);
  return *this;
}

LPModel& LPModel::AddIntegerVar(std::string_view name) {
  removeFirst(BinaryVars, name);
  IntegerVars.emplace_back(name);
  return *this;
}

}  // namespace moxela::lpgen
