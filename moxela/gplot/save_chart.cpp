// Saving a plot: 576 x 288 points, the format by the file's extension.
#include "moxela/gplot/gplot.h"
#include "moxela/logger.h"
#include "platform/plotting/save.h"

namespace moxela::gplot {

void SaveChart(const Plot& plot, std::string_view fileName) {
  std::string err = platform::plotting::saveDrawing(
      [&](Canvas& canvas) { plot.draw(canvas, kChartWidthPt, kChartHeightPt); }, kChartWidthPt, kChartHeightPt,
      fileName);
  if (!err.empty()) {
    LogFatal("gplot", "SaveChart", "failed to save chart: %v", err);
    return;
  }
  LogInfo("gplot", "SaveChart", "saved chart to %s", fileName);
}

}  // namespace moxela::gplot
