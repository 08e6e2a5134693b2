// This file implements the radar chart builder: value series over named indicators, with
// maxima derived for indicators that have none.
#include <algorithm>

#include "moxela/logger.h"
#include "moxela/plot/internal/chart_options.h"

namespace moxela::plot {

using internal::Json;
using platform::echarts::ChartKind;

namespace {

// Returns the first match, or null. The pointer leads into the vector, so a later emplace_back on
// it may leave the pointer dangling; the derivation loop therefore only tests the result, and
// values are read once the vector has stopped growing.
const float* findMax(const RadarMaxValues& maxima, const std::string& name) {
  for (const auto& [k, v] : maxima)
    if (k == name) return &v;
  return nullptr;
}

}  // namespace

ChartRef CreateRadarChart(RadarChartConfig& config, std::span<RadarSeries> series) {
  if (series.empty()) {
    LogWarning("plot", "CreateRadarChart", "No series data available for radar chart. Returning nil.");
    return nullptr;
  }
  auto chart = std::make_shared<Chart>(ChartKind::Radar);
  internal::SetBaseChartGlobalOptions(*chart, config);

  std::vector<std::string> indicators = config.Indicators;
  if (indicators.empty()) {
    if (config.MaxValues && !config.MaxValues->empty()) {
      for (const auto& [k, v] : *config.MaxValues) indicators.push_back(k);
      // The names come in whatever order the map yielded them, so sorting gives the same axes on
      // each run.
      std::sort(indicators.begin(), indicators.end());
    } else {
      LogFatal("plot", "CreateRadarChart", "Indicators must be provided in RadarChartConfig when passing series directly");
    }
  }

  // A map the caller did not give is the builder's own; a given one is filled in place.
  RadarMaxValues own;
  RadarMaxValues& maxima = config.MaxValues ? *config.MaxValues : own;
  for (size_t k = 0; k < indicators.size(); ++k) {
    if (findMax(maxima, indicators[k])) continue;
    // Series too short to reach position k are skipped, and negative values never count because
    // the search starts at 0. Values 10 and 20 give a maximum of about 22; when nothing exceeds 0
    // the maximum is 0.
    float largest = 0;
    for (const RadarSeries& s : series)
      if (k < s.Values.size() && s.Values[k] > largest) largest = s.Values[k];
    float derived = largest * 1.1f;
    // New entries go behind the given ones, and createRadar in symbols.cpp relies on that to tell
    // them apart. An indicator name listed twice finds the entry made for its first position.
    maxima.emplace_back(indicators[k], derived);
  }
  for (const auto& [key, value] : maxima) {
    if (std::find(indicators.begin(), indicators.end(), key) == indicators.end())
      LogWarning("plot", "CreateRadarChart", "MaxValues contains key %s not present in Indicators; ignoring", key);
  }

  Json indicatorList = Json::array();
  for (const std::string& name : indicators) {
    Json entry = Json::object();
    entry.set("name", name);
    // The chart library leaves a zero maximum out.
    if (float m = *findMax(maxima, name); m != 0) entry.set("max", Json::f32(m));
    indicatorList.push(std::move(entry));
  }
  chart->radar = Json(Json::Object{{"indicator", std::move(indicatorList)}});

  size_t counter = 0;
  // The counter moves on only for series without a colour: colours "", "red", "" take palette
  // entries 0 and 1.
  for (RadarSeries& s : series)
    if (s.Color.empty()) s.Color = std::string(internal::PaletteColor(counter++));

  for (const RadarSeries& s : series) {
    Json values = Json::array();
    // Each series gets exactly one value per indicator. With three indicators, {5, 7} becomes 5,
    // 7, 0, and a fourth value would be dropped.
    for (size_t i = 0; i < indicators.size(); ++i) values.push(Json::f32(i < s.Values.size() ? s.Values[i] : 0.0f));
    Json item = Json::object();
    item.set("name", s.Name);
    item.set("value", std::move(values));
    Json& added = chart->addSeries("radar", s.Name);
    added.set("data", Json(Json::Array{std::move(item)}));
    added.set("itemStyle", Json(Json::Object{{"color", Json(s.Color)}}));
  }
  return chart;
}

}  // namespace moxela::plot
