// This file implements the leading settings, the label switch and the palette of web charts.
#include "moxela/plot/internal/chart_options.h"

#include <array>

namespace moxela::plot::internal {

namespace {

// Fills in what the web charts have in common: page settings, title, legend and grid, the label
// switch, and colours from a fixed palette. A builder calls SetBaseChartGlobalOptions first,
// because it replaces the title and legend whole, then changes what it needs and adds its series.
// SetShowLabels comes after that, as it works on the series already present. The order of the
// palette decides which colour a series gets when none is configured.
constexpr std::array<std::string_view, 64> kPalette = {
    "#4A90E2", "#50C878", "#9B59B6", "#E74C3C", "#F39C12", "#1ABC9C", "#95A5A6", "#E67E22",
    "#5B9BD5", "#6DB784", "#8E7AB5", "#F06292", "#FF9F4A", "#26C6DA", "#8D6E63", "#16A085",
    "#6B7FBD", "#8BC34A", "#B47EBF", "#EC6B7A", "#FFB74D", "#4DB6AC", "#B8956A", "#9C27B0",
    "#3D5A98", "#45B592", "#7B68AB", "#D47A8A", "#E89944", "#48C9B0", "#A1887F", "#D35400",
    "#5DADE2", "#66A266", "#A67CB5", "#E57373", "#FFA726", "#5CC5C0", "#9E9E9E", "#27AE60",
    "#2E7D9A", "#7CB342", "#9575CD", "#C7556B", "#FF8C42", "#43A19E", "#AB8F7D", "#C0392B",
    "#7BA3CC", "#5FAD56", "#8B7FB8", "#E85D75", "#F8B739", "#50BCD4", "#90A4AE", "#2980B9",
    "#4169A8", "#4D9D7C", "#BA68C8", "#D66B75", "#E6A23C", "#3EACB4", "#7D6C65", "#F1C40F",
};

}  // namespace

// Wraps around, so any index is valid: 63 gives the last colour and 64 the first again.
std::string_view PaletteColor(size_t i) { return kPalette[i % kPalette.size()]; }

std::vector<std::string> GetColors(int64_t n) {
  std::vector<std::string> colors;
  for (int64_t i = 0; i < n; ++i) colors.emplace_back(PaletteColor(size_t(i)));
  return colors;
}

void SetPlacement(Json& component, std::string_view position) {
  // Other texts, the empty one included, leave the component as it is, with no error.
  if (position == "top" || position == "left" || position == "right" || position == "bottom")
    component.set(position, position);
}

// Works on a copy, so the caller's config keeps its legend settings. The position is cleared too,
// which keeps a placement key out of the hidden legend.
BaseChartConfig WithoutLegend(const BaseChartConfig& base) {
  BaseChartConfig b = base;
  b.HideLegend = true;
  b.LegendPos.clear();
  return b;
}

void SetBaseChartGlobalOptions(Chart& chart, const BaseChartConfig& base) {
  // Page settings: empty texts keep the generator's defaults, except the background.
  platform::echarts::PageSettings& page = chart.page;
  if (!base.Width.empty()) page.width = base.Width;
  if (!base.Height.empty()) page.height = base.Height;
  // Written in every case, unlike the other page settings: an empty colour means white.
  page.backgroundColor = base.BackgroundColor.empty() ? "white" : base.BackgroundColor;
  if (!base.Theme.empty()) page.theme = base.Theme;
  if (!base.Title.empty()) page.pageTitle = base.Title;

  Json title = Json::object();
  // Both texts are written even when empty; only the page title above is left at its default.
  title.set("text", base.Title);
  title.set("subtext", base.Subtitle);
  title.set("textAlign", "auto");
  title.set("textVerticalAlign", "auto");
  SetPlacement(title, base.TitlePos);
  chart.title = std::move(title);

  Json legend = Json::object();
  legend.set("show", !base.HideLegend);
  SetPlacement(legend, base.LegendPos);
  chart.legend = std::move(legend);

  Json grid = Json::object();
  grid.set("top", "80px");
  // The grid is appended rather than replaced, so a second call on the same chart would add a
  // second grid.
  chart.grid.push(std::move(grid));
}

void SetShowLabels(Chart& chart, bool show, std::string_view position, std::string_view defaultPosition) {
  // The default applies only to visible labels. Hidden labels without a position give just
  // {"show": false}.
  if (show && position.empty()) position = defaultPosition;
  Json label = Json::object();
  label.set("show", show);
  if (!position.empty()) label.set("position", position);
  chart.setSeriesOption("label", label);
}

}  // namespace moxela::plot::internal
