// This file implements the chart object of the page generator and its option document.
#include "platform/echarts/chart.h"

#include <sys/random.h>

#include "platform/echarts/page.h"

namespace platform::echarts {

namespace {

// Decides which kinds get axes in the constructor; for the others, such as Pie, xAxis and yAxis
// stay null until firstXAxis() or firstYAxis() makes them.
bool isCartesian(ChartKind kind) {
  switch (kind) {
    case ChartKind::Bar:
    case ChartKind::Line:
    case ChartKind::Scatter:
    case ChartKind::HeatMap:
    case ChartKind::BoxPlot:
    case ChartKind::Kline:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string newChartId() {
  static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[20];
  size_t got = 0;
  // getrandom can return fewer bytes than asked, or -1 when a signal interrupts it, so only
  // positive counts move got forward.
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += size_t(n);
  }
  std::string id = "chart_";
  for (unsigned char b : bytes) id += kAlphabet[b % kAlphabet.size()];
  return id;
}

Chart::Chart(ChartKind kind) : kind_(kind) {
  page.chartId = newChartId();
  if (isCartesian(kind)) {
    xAxis.push(Json::object());
    yAxis.push(Json::object());
  }
}

Json& Chart::firstXAxis() {
  if (xAxis.size() == 0) xAxis.push(Json::object());
  return xAxis.items().front();
}

Json& Chart::firstYAxis() {
  if (yAxis.size() == 0) yAxis.push(Json::object());
  return yAxis.items().front();
}

// The returned reference points into the series vector, so finish with it before the next
// addSeries, which may move the elements.
Json& Chart::addSeries(std::string_view type, std::string_view name) {
  Json s = Json::object();
  s.set("type", type);
  s.set("name", name);
  return series.push(std::move(s));
}

void Chart::setSeriesOption(std::string_view key, const Json& value) {
  for (Json& s : series.items()) s.set(key, value);
}

void Chart::writeOptions(std::string& out) const {
  bool first = true;
  auto key = [&](std::string_view k) {
    // The first key opens the object and later ones follow a comma; a new Pie chart with nothing
    // set gives {"series":[]}.
    out += first ? '{' : ',';
    first = false;
    Json::appendString(out, k);
    out += ':';
  };
  auto put = [&](std::string_view k, const Json& part) {
    // Only null and an empty array count as unset: a new Bar chart still writes "xAxis":[{}]
    // because its array holds one empty axis.
    if (part.isNull() || (part.isArray() && part.size() == 0)) return;
    key(k);
    part.write(out);
  };
  put("title", title);
  put("legend", legend);
  put("tooltip", tooltip);
  put("grid", grid);
  put("xAxis", xAxis);
  put("yAxis", yAxis);
  put("radar", radar);
  put("singleAxis", singleAxis);
  put("dataZoom", dataZoom);
  // Series is written even when empty, so the opening brace is in place before the closing one is
  // added.
  key("series");
  series.write(out);
  if (!colors.empty() && page.theme == "white") {
    key("color");
    Json::strings(colors).write(out);
  }
  // writePage also puts this colour into the style of the chart's element.
  if (!page.backgroundColor.empty()) {
    key("backgroundColor");
    Json::appendString(out, page.backgroundColor);
  }
  // An unset animation writes no key, which is not the same as writing false.
  if (animation) {
    key("animation");
    out += *animation ? "true" : "false";
  }
  out += '}';
}

std::string Chart::optionJSON() const {
  std::string out;
  writeOptions(out);
  return out;
}

void Chart::renderPage(std::string& out) const { writePage(*this, out); }

std::string Chart::renderContent() const {
  std::string out;
  renderPage(out);
  return out;
}

}  // namespace platform::echarts
