// The plot: axes fitted to the items, and the layout of title, axes, ticks, items and legend.
#include "moxela/gplot/plot_model.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace moxela::gplot {

using platform::plotting::HAlign;
using platform::plotting::LineStyle;
using platform::plotting::TextStyle;
using platform::plotting::VAlign;
using platform::plotting::measureText;

namespace {

constexpr Color kBlack{0, 0, 0, 255};
constexpr Color kWhite{255, 255, 255, 255};
constexpr double kPad = 8;          // around the page
constexpr double kGap = 4;          // between a text and what it labels
constexpr double kTickLength = 4;
constexpr double kTitleSize = 12;
constexpr double kLabelSize = 11;
constexpr double kTickSize = 9;
constexpr double kLegendSize = 9;
constexpr double kLegendSampleWidth = 20;
constexpr Color kLegendBorder{160, 160, 160, 255};
constexpr double kDataPadding = 5;  // between the axes and the data

std::pair<double, double> sanitized(const Axis& a) {
  double lo = std::isinf(a.min) || std::isnan(a.min) ? 0 : a.min;
  double hi = std::isinf(a.max) || std::isnan(a.max) ? 0 : a.max;
  if (lo > hi) std::swap(lo, hi);
  if (lo == hi) {
    lo -= 1;
    hi += 1;
  }
  return {lo, hi};
}

std::string tickLabel(double v, double step) {
  if (std::abs(v) < step * 1e-9) v = 0;  // no "-0" or 1e-17 from accumulated steps
  char buf[48];
  double mag = std::max(std::abs(v), step);
  if (mag >= 1e7 || step < 1e-5) {
    std::snprintf(buf, sizeof buf, "%g", v);
  } else {
    int decimals = std::max(0, int(-std::floor(std::log10(step) + 1e-9)));
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  }
  return buf;
}

std::vector<Tick> ticksOf(const Axis& a, double lo, double hi) {
  if (a.nominal.empty()) return numericTicks(lo, hi);
  std::vector<Tick> out;
  for (size_t i = 0; i < a.nominal.size(); ++i)
    if (double(i) >= lo && double(i) <= hi) out.push_back({double(i), a.nominal[i]});
  return out;
}

}  // namespace

std::vector<Tick> numericTicks(double min, double max) {
  double span = max - min;
  if (!(span > 0) || !std::isfinite(span)) return {};
  // The step of 1, 2 or 5 times a power of ten that gives closest to six intervals.
  double power = std::pow(10, std::floor(std::log10(span / 6)));
  double step = power;
  double best = std::numeric_limits<double>::infinity();
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    double miss = std::abs(span / (m * power) - 6);
    if (miss <= best) {  // on a tie, the longer step
      best = miss;
      step = m * power;
    }
  }
  std::vector<Tick> out;
  for (double k = std::ceil(min / step - 1e-9); k * step <= max + step * 1e-9; k += 1) {
    double v = k * step;
    out.push_back({v, tickLabel(v, step)});
  }
  return out;
}

void Plot::add(std::shared_ptr<const PlotItem> item) {
  if (std::optional<DataRange> r = item->dataRange()) {
    x.min = std::min(x.min, r->xMin);
    x.max = std::max(x.max, r->xMax);
    y.min = std::min(y.min, r->yMin);
    y.max = std::max(y.max, r->yMax);
  }
  items_.push_back(std::move(item));
}

void Plot::addLegend(std::string text, std::shared_ptr<const PlotItem> sample) {
  legend_.push_back({std::move(text), std::move(sample)});
}

std::pair<double, double> Plot::xRange() const { return sanitized(x); }
std::pair<double, double> Plot::yRange() const { return sanitized(y); }

void Plot::draw(Canvas& canvas, double width, double height) const {
  canvas.fillRect({0, 0, width, height}, kWhite);
  auto [xLo, xHi] = xRange();
  auto [yLo, yHi] = yRange();
  std::vector<Tick> xTicks = ticksOf(x, xLo, xHi), yTicks = ticksOf(y, yLo, yHi);

  // Room for the texts around the data area.
  double top = kPad, bottom = height - kPad, left = kPad, right = width - kPad;
  if (!title.empty()) {
    canvas.drawText({width / 2, top}, title, {kTitleSize, kBlack, HAlign::Center, VAlign::Top});
    top += measureText(title, kTitleSize).height + kGap;
  }
  if (!x.label.empty()) {
    double h = measureText(x.label, kLabelSize).height;
    bottom -= h + kGap;
  }
  double yTickWidth = 0;
  for (const Tick& t : yTicks) yTickWidth = std::max(yTickWidth, measureText(t.label, kTickSize).width);
  double yLabelHeight = y.label.empty() ? 0 : measureText(y.label, kLabelSize).height + kGap;
  left += yLabelHeight + yTickWidth + kGap + kTickLength;
  bottom -= measureText("0", kTickSize).height + kGap + kTickLength;
  // The last x tick label may reach past the axis end.
  if (!xTicks.empty()) right -= measureText(xTicks.back().label, kTickSize).width / 2;
  top += measureText("0", kTickSize).height / 2;  // the top y tick label is centred on its tick

  Rect axes{left, top, std::max(1.0, right - left), std::max(1.0, bottom - top)};
  double padding = kDataPadding;
  for (const auto& item : items_) padding = std::max(padding, item->padding() + 2);
  padding = std::min(padding, std::min(axes.width, axes.height) / 4);
  Rect data{axes.x + padding, axes.y + padding, axes.width - 2 * padding, axes.height - 2 * padding};
  Transform t{data, xLo, xHi, yLo, yHi};

  // Axis labels, centred on the data area.
  if (!x.label.empty())
    canvas.drawText({data.x + data.width / 2, height - kPad}, x.label, {kLabelSize, kBlack, HAlign::Center, VAlign::Bottom});
  if (!y.label.empty())
    canvas.drawText({kPad, data.y + data.height / 2}, y.label,
                    {kLabelSize, kBlack, HAlign::Center, VAlign::Top, /*vertical=*/true});

  // Axes with their ticks, outside the data area.
  const LineStyle axisLine{kBlack, 1, {}};
  double xAxisY = axes.y + axes.height, yAxisX = axes.x;
  Point xAxis[] = {{axes.x, xAxisY}, {axes.x + axes.width, xAxisY}};
  Point yAxis[] = {{yAxisX, axes.y}, {yAxisX, xAxisY}};
  canvas.strokePath(xAxis, axisLine);
  canvas.strokePath(yAxis, axisLine);
  for (const Tick& tk : xTicks) {
    double px = t.x(tk.value);
    Point mark[] = {{px, xAxisY}, {px, xAxisY + kTickLength}};
    canvas.strokePath(mark, axisLine);
    canvas.drawText({px, xAxisY + kTickLength + kGap / 2}, tk.label, {kTickSize, kBlack, HAlign::Center, VAlign::Top});
  }
  for (const Tick& tk : yTicks) {
    double py = t.y(tk.value);
    Point mark[] = {{yAxisX - kTickLength, py}, {yAxisX, py}};
    canvas.strokePath(mark, axisLine);
    canvas.drawText({yAxisX - kTickLength - kGap / 2, py}, tk.label, {kTickSize, kBlack, HAlign::Right, VAlign::Middle});
  }

  canvas.pushClip(axes);
  for (const auto& item : items_) item->draw(canvas, t);
  canvas.popClip();

  // The legend: one row per entry at the top right of the data area, sample then text.
  if (!legend_.empty()) {
    double rowHeight = measureText("Xg", kLegendSize).height;
    double textWidth = 0;
    for (const LegendEntry& e : legend_) textWidth = std::max(textWidth, measureText(e.text, kLegendSize).width);
    double x0 = data.x + data.width - textWidth - kGap - kLegendSampleWidth;
    double y0 = data.y;
    // A white box under the entries keeps them readable over the data.
    Rect box{x0 - kGap, y0 - kGap / 2, textWidth + 2 * kGap + kLegendSampleWidth + kGap,
             rowHeight * double(legend_.size()) + kGap};
    canvas.fillRect(box, kWhite);
    canvas.strokeRect(box, {kLegendBorder, 0.5, {}});
    for (const LegendEntry& e : legend_) {
      e.sample->drawSample(canvas, {x0, y0, kLegendSampleWidth, rowHeight});
      canvas.drawText({x0 + kLegendSampleWidth + kGap, y0}, e.text, {kLegendSize, kBlack, HAlign::Left, VAlign::Top});
      y0 += rowHeight;
    }
  }
}

}  // namespace moxela::gplot
