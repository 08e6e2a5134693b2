// This file implements the box plot builder: one box (minimum, quartiles, maximum) per list,
// grouped in named series over shared categories.
#include "moxela/logger.h"
#include "moxela/plot/internal/chart_options.h"

namespace moxela::plot {

using internal::Json;
using platform::echarts::ChartKind;

namespace {

// Turns groups of lists into box plots, reducing each list to five numbers in the order minimum,
// first quartile, median, third quartile, maximum. CreateBoxPlot fixes the category count and
// labels first, then gives colours to series without one, adds the boxes series by series, and
// sets the y axis last from all the lists. The colours are written into the caller's series.
Json boxOf(IDataList* list) {
  Json box = Json::array();
  for (double x : {list->Min(), list->Quartile(1), list->Quartile(2), list->Quartile(3), list->Max()}) box.push(x);
  return Json(Json::Object{{"value", std::move(box)}});
}

}  // namespace

ChartRef CreateBoxPlot(const BoxPlotConfig& config, std::span<BoxPlotSeries> series) {
  if (series.empty()) {
    LogWarning("plot", "CreateBoxPlot", "no series provided in BoxPlotConfig.Series; returning nil");
    return nullptr;
  }
  auto chart = std::make_shared<Chart>(ChartKind::BoxPlot);
  internal::SetBaseChartGlobalOptions(*chart, config);

  // The given labels set the number of categories; without them the first series does.
  size_t n = config.XAxis.empty() ? series.front().Data.size() : config.XAxis.size();
  std::vector<std::string> labels = config.XAxis;
  if (labels.empty())
    for (size_t i = 1; i <= n; ++i) labels.push_back("Category " + std::to_string(i));
  chart->firstXAxis().set("data", Json::strings(labels));

  // Counts only the series without a colour, so after a coloured first series the next two get
  // palette entries 0 and 1.
  size_t colorless = 0;
  for (BoxPlotSeries& s : series)
    if (s.Color.empty()) s.Color = std::string(internal::PaletteColor(colorless++));

  for (const BoxPlotSeries& s : series) {
    if (n == 0) break;
    size_t have = s.Data.size();
    // A series with more lists than n loses the extra ones without a warning; only a shorter one
    // is reported.
    if (have < n) {
      LogWarning("plot", "CreateBoxPlot", "series %s has %d categories but expected %d; truncating to %d", s.Name,
                 int64_t(have), int64_t(n), int64_t(have));
      // The lower count also holds for the series after this one: with n = 5, a series of 3 leaves
      // at most 3 boxes for each later one. The axis labels keep their first count.
      n = have;
    }
    Json boxes = Json::array();
    for (size_t k = 0; k < n; ++k) boxes.push(boxOf(s.Data[k]));
    Json& added = chart->addSeries("boxplot", s.Name);
    added.set("data", std::move(boxes));
    // Without Fill the box is transparent and only its border shows the colour.
    added.set("itemStyle", Json(Json::Object{{"color", Json(s.Fill ? s.Color : "transparent")},
                                             {"borderColor", Json(s.Color)}}));
  }

  // The axis is chosen from every list, including those cut off above. Its converters are not
  // needed, as the boxes already hold plain numbers.
  std::vector<IDataList*> all;
  for (const BoxPlotSeries& s : series) all.insert(all.end(), s.Data.begin(), s.Data.end());
  internal::ApplyYAxis(*chart, config, nullptr, all);
  // Only the name changes: the labels stay the axis's data.
  chart->firstXAxis().set("name", config.XAxisName);
  return chart;
}

}  // namespace moxela::plot
