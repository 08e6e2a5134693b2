// Writing the LP file of a model with 100,000 variables, beside glpsol reading that file
// (lp_glpsol.py). The result is the model's size as glpsol reports it: rows, columns and integer
// columns, so a file glpsol reads differently shows.
#include <memory>

#include "bench/peer/peer_task.h"
#include "moxela/init.h"
#include "moxela/lpgen/lp_model.h"

namespace {

constexpr int kVariables = 100000;

std::string x(int i) { return "x" + std::to_string(i); }

// A transport-like model: every variable in the objective and in one of the supply rows, chains
// of pairs as extra rows, a bound on each variable and a tenth of them integer.
moxela::lpgen::LPModel model() {
  moxela::lpgen::LPModel m = moxela::lpgen::NewLPModel();
  std::string objective;
  for (int i = 0; i < kVariables; ++i) {
    if (i) objective += " + ";
    objective += std::to_string(1 + i % 17) + " " + x(i);
  }
  m.SetObjective("Minimize", objective);
  for (int row = 0; row < kVariables / 100; ++row) {
    std::string c;
    for (int k = 0; k < 100; ++k) c += (k ? " + " : "") + x(row * 100 + k);
    m.AddConstraint(c + " >= " + std::to_string(10 + row % 7));
  }
  for (int i = 0; i + 1 < kVariables; i += 2) m.AddConstraint(x(i) + " - " + x(i + 1) + " <= 5");
  for (int i = 0; i < kVariables; ++i) m.AddBound(x(i) + " <= " + std::to_string(50 + i % 13));
  for (int i = 0; i < kVariables; i += 10) m.AddIntegerVar(x(i));
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::peer::run_tasks(
      argc, argv, {{"lp_file_100k", [](const std::string& data) {
                      moxela::EnsureStarted();
                      auto m = std::make_shared<moxela::lpgen::LPModel>(model());
                      std::string path = data + "/model_100k.lp";
                      return bench::peer::Work{[=] { m->GenerateLPFile(path); }, [=] {
                                                 return std::to_string(m->Constraints.size()) + " rows " +
                                                        std::to_string(kVariables) + " columns " +
                                                        std::to_string(m->IntegerVars.size()) + " integer";
                                               }};
                    }}});
}
