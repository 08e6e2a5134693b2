// This file implements the lpgen package's natives for scripts: the LP file writer and the
// LINGO-style readers, with a model crossing as its six parts.
#include <tuple>

#include "moxela/bindings/symbols.h"
#include "moxela/lpgen/lp_model.h"

namespace moxela::lpgen {
namespace {

using Strings = std::vector<std::string>;

void natives(gointerp::bind::Registry& r) {
  r.fn("generateLPFile", [](std::string_view path, std::string objectiveType, std::string objective,
                            Strings constraints, Strings bounds, Strings integerVars, Strings binaryVars) {
    LPModel m{std::move(objective), std::move(objectiveType), std::move(constraints), std::move(bounds),
              std::move(binaryVars), std::move(integerVars)};
    m.GenerateLPFile(path);
  });
  r.fn("parseLingo", [](std::string_view source, bool fromFile) {
    std::optional<LPModel> m = fromFile ? ParseLingoModel_txt(source) : ParseLingoModel_str(source);
    bool ok = m.has_value();
    if (!ok) m.emplace();
    return std::tuple{m->ObjectiveType, m->Objective, m->Constraints, m->Bounds, m->BinaryVars, m->IntegerVars, ok};
  });
}

}  // namespace

bindings::PackageNatives symbols() { return {"lpgen", natives}; }

}  // namespace moxela::lpgen
