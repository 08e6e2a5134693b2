// The retained plot model of the image charts: a title, two axes, the drawn items and a legend,
// drawn onto any canvas. Items are immutable once made, so a plot may be drawn by several
// threads at once.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/plotting/canvas.h"

namespace moxela::gplot {

using platform::plotting::Canvas;
using platform::plotting::Color;
using platform::plotting::Point;
using platform::plotting::Rect;

struct DataRange {
  double xMin, xMax, yMin, yMax;
};

// Maps data coordinates onto the canvas's data area.
struct Transform {
  Rect area;
  double xMin, xMax, yMin, yMax;
  double x(double v) const { return area.x + (v - xMin) / (xMax - xMin) * area.width; }
  double y(double v) const { return area.y + area.height - (v - yMin) / (yMax - yMin) * area.height; }
  Point operator()(double vx, double vy) const { return {x(vx), y(vy)}; }
};

class PlotItem {
 public:
  virtual ~PlotItem() = default;
  // The data the item covers; none leaves the axes as they are.
  virtual std::optional<DataRange> dataRange() const { return std::nullopt; }
  // Points the item reaches beyond its data on each side (half a bar, a glyph's radius).
  virtual double padding() const { return 0; }
  virtual void draw(Canvas& canvas, const Transform& t) const = 0;
  // The item's sample in a legend entry, inside box.
  virtual void drawSample(Canvas& canvas, const Rect& box) const {}
};

struct Axis {
  std::string label;
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  std::vector<std::string> nominal;  // texts at 0, 1, 2 ... in place of numeric ticks
};

struct LegendEntry {
  std::string text;
  std::shared_ptr<const PlotItem> sample;
};

struct Tick {
  double value;
  std::string label;
};

class Plot {
 public:
  std::string title;
  Axis x, y;

  // Adds the item and widens the axes to its data.
  void add(std::shared_ptr<const PlotItem> item);
  void addLegend(std::string text, std::shared_ptr<const PlotItem> sample);

  const std::vector<std::shared_ptr<const PlotItem>>& items() const { return items_; }
  const std::vector<LegendEntry>& legend() const { return legend_; }

  // The axis ranges as drawn: infinite ends become 0 and an empty range widens by 1 each way.
  std::pair<double, double> xRange() const;
  std::pair<double, double> yRange() const;

  // Draws the whole chart onto a page of width x height points.
  void draw(Canvas& canvas, double width, double height) const;

 private:
  std::vector<std::shared_ptr<const PlotItem>> items_;
  std::vector<LegendEntry> legend_;
};

// Tick marks for an axis range: steps of 1, 2 or 5 times a power of ten, about six intervals.
std::vector<Tick> numericTicks(double min, double max);

}  // namespace moxela::gplot
