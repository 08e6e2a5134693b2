// The kinds of items a plot draws. Each factory checks its data and gives the item, or the
// reason it refuses (a NaN or infinite number, no data, a bad width or bin count).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "moxela/gplot/plot_model.h"

namespace moxela::gplot {

using platform::plotting::GlyphStyle;
using platform::plotting::LineStyle;

enum class StepStyle { None, Pre, Mid, Post };

template <class T>
using Made = std::variant<std::shared_ptr<const T>, std::string>;  // the item, or the refusal

// The reason a list of numbers is refused, or "" when every number is finite.
std::string nonFiniteReason(std::span<const double> values);

class Bars final : public PlotItem {
 public:
  static Made<Bars> make(std::vector<double> heights, double width);
  std::optional<DataRange> dataRange() const override;
  double padding() const override { return width_ / 2; }
  void draw(Canvas& canvas, const Transform& t) const override;
  const std::vector<double>& heights() const { return heights_; }

 private:
  Bars(std::vector<double> h, double w) : heights_(std::move(h)), width_(w) {}
  std::vector<double> heights_;
  double width_;
};

// Vertical error bars: at x = i a line from value - low to value + high, with caps.
class YErrorBars final : public PlotItem {
 public:
  struct Bar {
    double x, y, low, high;
  };
  static Made<YErrorBars> make(std::vector<Bar> bars);
  std::optional<DataRange> dataRange() const override;
  void draw(Canvas& canvas, const Transform& t) const override;
  const std::vector<Bar>& bars() const { return bars_; }

 private:
  explicit YErrorBars(std::vector<Bar> b) : bars_(std::move(b)) {}
  std::vector<Bar> bars_;
};

// A function drawn from samples taken each time the item is drawn; it leaves the axes alone.
class FunctionLine final : public PlotItem {
 public:
  FunctionLine(std::function<double(double)> f, double xMin, double xMax, int64_t samples, LineStyle style)
      : f_(std::move(f)), xMin_(xMin), xMax_(xMax), samples_(samples), style_(std::move(style)) {}
  void draw(Canvas& canvas, const Transform& t) const override;
  void drawSample(Canvas& canvas, const Rect& box) const override;
  int64_t samples() const { return samples_; }

 private:
  std::function<double(double)> f_;
  double xMin_, xMax_;
  int64_t samples_;
  LineStyle style_;
};

// A grid of cells coloured from a palette by value; column c at X(c), row r at Y(r).
class HeatMap final : public PlotItem {
 public:
  struct Grid {
    std::vector<std::vector<double>> rows;
    std::optional<std::vector<double>> xs, ys;
    size_t columns() const { return rows.empty() ? 0 : rows[0].size(); }
    double z(size_t c, size_t r) const { return c < rows[r].size() ? rows[r][c] : std::nan(""); }
    double x(size_t c) const { return xs && c < xs->size() ? (*xs)[c] : double(c); }
    double y(size_t r) const { return ys && r < ys->size() ? (*ys)[r] : double(r); }
  };
  HeatMap(Grid grid, std::vector<Color> palette);
  std::optional<DataRange> dataRange() const override;
  void draw(Canvas& canvas, const Transform& t) const override;
  // The palette index of each cell (row-major), -1 for an uncoloured cell.
  std::vector<int64_t> cellColours() const;

 private:
  // The edges of cell i along an axis of n cells placed at pos(i): halfway to the neighbours.
  static std::pair<double, double> edges(size_t i, size_t n, const std::function<double(size_t)>& pos);
  Grid grid_;
  std::vector<Color> palette_;
  double min_, max_;
};

class Histogram final : public PlotItem {
 public:
  struct Bin {
    double min, max;
    double count;
  };
  // Bins of equal width from the smallest to the largest value; all values equal: one bin of
  // width 1 starting there.
  static Made<Histogram> make(std::span<const double> values, int64_t bins);
  std::optional<DataRange> dataRange() const override;
  void draw(Canvas& canvas, const Transform& t) const override;
  const std::vector<Bin>& bins() const { return bins_; }

 private:
  explicit Histogram(std::vector<Bin> b) : bins_(std::move(b)) {}
  std::vector<Bin> bins_;
};

class Line final : public PlotItem {
 public:
  static Made<Line> make(std::vector<Point> points);
  std::optional<DataRange> dataRange() const override;
  void draw(Canvas& canvas, const Transform& t) const override;
  void drawSample(Canvas& canvas, const Rect& box) const override;
  Line withStyle(LineStyle style, StepStyle step) const;
  const LineStyle& style() const { return style_; }
  StepStyle step() const { return step_; }
  // The path in data coordinates, with the steps drawn in.
  std::vector<Point> path() const;

 private:
  explicit Line(std::vector<Point> p) : points_(std::move(p)) {}
  std::vector<Point> points_;
  LineStyle style_;
  StepStyle step_ = StepStyle::None;
};

class Scatter final : public PlotItem {
 public:
  static Made<Scatter> make(std::vector<Point> points);
  std::optional<DataRange> dataRange() const override;
  double padding() const override { return glyph_.radius + glyph_.lineWidth; }
  void draw(Canvas& canvas, const Transform& t) const override;
  void drawSample(Canvas& canvas, const Rect& box) const override;
  Scatter withGlyph(GlyphStyle glyph) const;
  const std::vector<Point>& points() const { return points_; }
  const GlyphStyle& glyph() const { return glyph_; }

 private:
  explicit Scatter(std::vector<Point> p) : points_(std::move(p)) {}
  std::vector<Point> points_;
  GlyphStyle glyph_;
};

}  // namespace moxela::gplot
