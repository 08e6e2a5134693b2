// This file lists the packages whose tables have natives: each package's symbols*.cpp defines its entry.
#include "moxela/bindings/package_list.h"

#include <vector>

namespace moxela {
bindings::PackageNatives rootSymbols();
}  // namespace moxela
namespace moxela::moxs {
bindings::PackageNatives symbols();
}  // namespace moxela::moxs
namespace moxela::parallel {
bindings::PackageNatives symbols();
}  // namespace moxela::parallel
namespace moxela::lpgen {
bindings::PackageNatives symbols();
}  // namespace moxela::lpgen
namespace moxela::lp {
bindings::PackageNatives symbols();
}  // namespace moxela::lp
namespace moxela::stats {
bindings::PackageNatives symbols();
}  // namespace moxela::stats
namespace moxela::mkt {
bindings::PackageNatives symbols();
}  // namespace moxela::mkt
namespace moxela::py {
bindings::PackageNatives symbols();
}  // namespace moxela::py
namespace moxela::csvxl {
bindings::PackageNatives symbols();
}  // namespace moxela::csvxl
namespace moxela::parquet {
bindings::PackageNatives symbols();
}  // namespace moxela::parquet
namespace moxela::datafetch {
bindings::PackageNatives symbols();
}  // namespace moxela::datafetch
namespace moxela::plot {
bindings::PackageNatives symbols();
}  // namespace moxela::plot
namespace moxela::gplot {
bindings::PackageNatives symbols();
}  // namespace moxela::gplot

namespace moxela::bindings {

std::span<const PackageNatives> packageNatives() {
  static const std::vector<PackageNatives> all = {
      rootSymbols(),
      moxs::symbols(),
      parallel::symbols(),
      lpgen::symbols(),
      lp::symbols(),
      stats::symbols(),
      mkt::symbols(),
      py::symbols(),
      csvxl::symbols(),
      parquet::symbols(),
      datafetch::symbols(),
      plot::symbols(),
      gplot::symbols(),
  };
  return all;
}

}  // namespace moxela::bindings
